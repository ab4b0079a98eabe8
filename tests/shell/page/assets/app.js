window.__plumquill = { received: [], deliver(event, payload) { this.received.push([event, payload]); } };

// Every request the page sends to the backend and to Drive ends within the limits of the
// native HTTP exchanges: five minutes in all, and two minutes without a byte. Until the
// answer's head arrives fetch reports no progress, so sending the body and waiting for the
// head count as one wait; after it, each piece of the body starts the wait afresh. The body
// is read here, under the same limits, so a caller's `text()` or `blob()` never waits, and a
// caller that names a largest body stops a longer one before it is in memory.
import { REQUEST_LIMIT_MS, STALL_LIMIT_MS } from "@plumquill/build-settings";
import { texts } from "../../texts";

// Statuses whose answer cannot carry a body.
const NULL_BODY = new Set([101, 103, 204, 205, 304]);

/** The most bytes a caller takes of an answer's body, and its failure past them. */
export interface BodyLimit {
  bytes: number;
  tooLarge: () => Error;
}

export async function limitedFetch(url: string, init: RequestInit = {}, limit?: BodyLimit): Promise<Response> {
  const host = new URL(url).host;
  const controller = new AbortController();
  let failure: Error | undefined;
  const stop = (error: Error): void => {
    failure = error;
    controller.abort(error);
  };
  const overall = setTimeout(() => stop(new Error(texts.requestTooLong(host, texts.duration(REQUEST_LIMIT_MS)))), REQUEST_LIMIT_MS);
  let stall: ReturnType<typeof setTimeout> | undefined;
  const moved = (): void => {
    clearTimeout(stall);
    stall = setTimeout(() => stop(new Error(texts.requestStalled(host, texts.duration(STALL_LIMIT_MS)))), STALL_LIMIT_MS);
  };
  moved();
  try {
    // Never answered from nor kept in the web view's cache: a stored answer could hand the
    // synchronisation an old file list or data file as the current one.
    const response = await fetch(url, { ...init, cache: "no-store", signal: controller.signal });
    moved();
    const refuseOver = (bytes: number): void => {
      if (limit === undefined || !response.ok || bytes <= limit.bytes) return;
      stop(limit.tooLarge());
      throw failure;
    };
    refuseOver(Number(response.headers.get("content-length") ?? 0));
    const chunks: BlobPart[] = [];
    let received = 0;
    const reader = response.body?.getReader();
    for (let piece = await reader?.read(); piece && !piece.done; piece = await reader!.read()) {
      received += piece.value.byteLength;
      refuseOver(received);
      chunks.push(piece.value);
      moved();
    }
    const body = NULL_BODY.has(response.status) ? null : new Blob(chunks);
    return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
  } catch (error) {
    // Short of its own limits, a request fails for want of a connection, which the web view
    // names only "Load failed".
    throw failure ?? new Error(texts.requestUnreachable(host));
  } finally {
    clearTimeout(overall);
    clearTimeout(stall);
  }
}

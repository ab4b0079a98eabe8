// An in-memory Web Storage with a byte quota, so storage-full paths can be exercised.

export class MemoryStorage implements Storage {
  private items = new Map<string, string>();

  constructor(public quota = Infinity) {}

  get length(): number {
    return this.items.size;
  }

  clear(): void {
    this.items.clear();
  }

  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }

  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }

  removeItem(key: string): void {
    this.items.delete(key);
  }

  setItem(key: string, value: string): void {
    const text = String(value);
    let used = key.length + text.length;
    for (const [other, stored] of this.items) if (other !== key) used += other.length + stored.length;
    if (used > this.quota) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    this.items.set(key, text);
  }
}

/** Installs a fresh storage as `localStorage` and returns it. */
export function installStorage(quota = Infinity): MemoryStorage {
  const storage = new MemoryStorage(quota);
  Object.defineProperty(globalThis, "localStorage", { value: storage, configurable: true, writable: true });
  return storage;
}

// Element lookup by id; the markup holds every element of every mode.

export function byId<T extends HTMLElement = HTMLElement>(id: string): T {
  const element = document.getElementById(id);
  if (!element) throw new Error(`missing element #${id}`);
  return element as T;
}

export function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function hideElements(...ids: string[]): void {
  for (const id of ids) byId(id).hidden = true;
}

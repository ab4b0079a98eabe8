// The blob a picture shows: the local copies first, then what the synchronisation in force
// can download for the note's reference, kept locally once it came. A picture shown in
// several windows at once is downloaded once: within a window the callers share one fetch,
// and a window that finds another downloading it (a claim in the shared local storage) waits
// for that window's local copy instead.
import { currentWindow } from "../shell";
import { loadAttachment, storeAttachment } from "../store/attachments";
import { randomUuid } from "../store/ids";
import type { NoteRecord } from "../store/notes";
import { readJson } from "../store/storage";
import { sync } from "./driver";

const CLAIM_KEY = "plumquill-attachment-download-v1:";
// A claim lapses after this long, so a window that died while downloading holds up no other.
const CLAIM_LIFETIME = 60_000;
const CLAIM_POLL = 250;

const pageId = `${currentWindow()}-${randomUuid()}`;
const fetching = new Map<string, Promise<Blob | null>>();

function claimedByAnother(id: string): boolean {
  let claim: { owner?: unknown; expiresAt?: unknown } | null | undefined;
  try {
    claim = readJson(CLAIM_KEY + id) as typeof claim;
  } catch {
    return false;
  }
  return typeof claim === "object" && claim !== null && claim.owner !== pageId && Number(claim.expiresAt) > Date.now();
}

const sleep = (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms));

async function fetchOnce(note: NoteRecord, id: string): Promise<Blob | null> {
  const local = await loadAttachment(id);
  if (local) return local;
  const ref = (Array.isArray(note.imageRefs) ? note.imageRefs : []).find((entry) => entry?.localId === id);
  if (!ref) return null;
  while (claimedByAnother(id)) {
    await sleep(CLAIM_POLL);
    const arrived = await loadAttachment(id);
    if (arrived) return arrived;
  }
  localStorage.setItem(CLAIM_KEY + id, JSON.stringify({ owner: pageId, expiresAt: Date.now() + CLAIM_LIFETIME }));
  try {
    const blob = await sync.downloadAttachment(ref);
    if (blob) await storeAttachment(id, blob);
    return blob;
  } finally {
    localStorage.removeItem(CLAIM_KEY + id);
  }
}

export function fetchAttachment(note: NoteRecord, id: string): Promise<Blob | null> {
  let pending = fetching.get(id);
  if (!pending) {
    pending = fetchOnce(note, id).finally(() => fetching.delete(id));
    fetching.set(id, pending);
  }
  return pending;
}

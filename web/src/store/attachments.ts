// Attachment bytes: the durable copy is a pair of native files; the web view's IndexedDB keeps
// a cache of the same blobs by attachment id so pictures show without a native call.
import { invokeCommand } from "../shell";
import { OCTET_STREAM } from "../constants";
import { texts } from "../texts";

const DB_NAME = "plumquill-local-images-v1";
const STORE_NAME = "images";

function failure(error: unknown, fallback: string): unknown {
  return error ?? fallback;
}

function openCache(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(DB_NAME, 1);
    } catch (error) {
      reject(failure(error, texts.attachmentCacheUnavailable()));
      return;
    }
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE_NAME)) request.result.createObjectStore(STORE_NAME);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(failure(request.error, texts.attachmentCacheUnavailable()));
    request.onblocked = () => reject(texts.attachmentCacheUnavailable());
  });
}

/** Runs one transaction on a fresh connection and closes it afterwards. */
async function withStore<T>(
  mode: IDBTransactionMode,
  fallback: string,
  action: (store: IDBObjectStore) => IDBRequest<T> | void,
): Promise<T | undefined> {
  const db = await openCache();
  try {
    return await new Promise<T | undefined>((resolve, reject) => {
      const transaction = db.transaction(STORE_NAME, mode);
      const request = action(transaction.objectStore(STORE_NAME));
      transaction.oncomplete = () => resolve(request ? request.result : undefined);
      transaction.onerror = () => reject(failure(transaction.error, fallback));
      transaction.onabort = () => reject(failure(transaction.error, fallback));
    });
  } finally {
    db.close();
  }
}

export async function putCachedAttachment(id: string, blob: Blob): Promise<void> {
  await withStore("readwrite", texts.attachmentCacheWriteFailed(), (store) => store.put(blob, id));
}

async function getCachedAttachment(id: string): Promise<Blob | null> {
  const value = await withStore("readonly", texts.attachmentCacheReadFailed(), (store) => store.get(id));
  return value instanceof Blob ? value : null;
}

export function blobToBase64(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result ?? "");
      const comma = url.indexOf(",");
      resolve(comma < 0 ? "" : url.slice(comma + 1));
    };
    reader.onerror = () => reject(failure(reader.error, texts.pictureConversionFailed()));
    reader.readAsDataURL(blob);
  });
}

export function base64ToBlob(text: string, type = "image/jpeg"): Blob {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return new Blob([bytes], { type: type || "image/jpeg" });
}

/** Writes the native files (once per id), then the cache; either failure rejects. */
export async function storeAttachment(id: string, blob: Blob): Promise<void> {
  await invokeCommand("save_local_attachment", {
    id,
    mimeType: blob.type || OCTET_STREAM,
    dataBase64: await blobToBase64(blob),
  });
  await putCachedAttachment(id, blob);
}

export async function loadAttachment(id: string): Promise<Blob | null> {
  try {
    const cached = await getCachedAttachment(id);
    if (cached) return cached;
  } catch {
    // the cache is an acceleration only: go on to the native files
  }
  const reply = await invokeCommand<{ mimeType?: string; dataBase64?: string } | null>("load_local_attachment", { id });
  if (!reply || !reply.dataBase64) return null;
  const blob = base64ToBlob(reply.dataBase64, reply.mimeType || OCTET_STREAM);
  await putCachedAttachment(id, blob).catch(() => undefined);
  return blob;
}

export async function deleteAttachment(ids: string[]): Promise<void> {
  if (ids.length === 0) return;
  await Promise.all(ids.map((id) => invokeCommand("delete_local_attachment", { id })));
  await withStore("readwrite", texts.attachmentCacheDeleteFailed(), (store) => {
    for (const id of ids) store.delete(id);
  });
}

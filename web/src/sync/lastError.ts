// The text of the last failed synchronisation, cleared by the next success.
import { readText } from "../store/storage";

export const LAST_ERROR_KEY = "plumquill-sync-last-error-v1";

export const lastSyncError = (): string => readText(LAST_ERROR_KEY);

export function storeSyncError(text: string): void {
  localStorage.setItem(LAST_ERROR_KEY, text);
}

export function clearSyncError(): void {
  localStorage.removeItem(LAST_ERROR_KEY);
}

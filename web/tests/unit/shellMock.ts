// The bridge as unit tests see it: commands and emits recorded, answers set per test.
import { vi } from "vitest";

export const invokeCommand = vi.fn(async (_name: string, _args?: Record<string, unknown>): Promise<unknown> => null);
export const emitEvent = vi.fn(async (_event: string, _payload?: unknown): Promise<void> => undefined);
/** The payloads of the local backups asked for so far, oldest first. */
export const backupPayloads = (): Record<string, any>[] =>
  invokeCommand.mock.calls.filter(([name]) => name === "save_local_backup").map(([, args]) => args?.payload as Record<string, any>);
let windowLabel = "main";
export const currentWindow = (): string => windowLabel;
/** The label the page reads as its own window's. */
export function setWindowLabel(label: string): void {
  windowLabel = label;
}
export const openExternalUrl = vi.fn(async (_url: string): Promise<null> => null);
/** Forgets the calls so far; every command then answers null and every emit succeeds. */
export function resetBridge(): void {
  invokeCommand.mockReset().mockResolvedValue(null);
  emitEvent.mockReset().mockResolvedValue(undefined);
}

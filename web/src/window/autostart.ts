// Launch at login: the packaged build's startup task, else the shell's own entry (on Linux an
// XDG autostart entry).
import { disableAutostart, enableAutostart, invokeCommand, isAutostartEnabled } from "../shell";

const isPackaged = (): Promise<boolean> => invokeCommand<boolean>("is_packaged_app").catch(() => false);

export async function loadAutostartEnabled(): Promise<boolean> {
  if (await isPackaged()) return invokeCommand<boolean>("is_packaged_autostart_enabled");
  return isAutostartEnabled();
}

/** Resolves with the state launch at login is in afterwards. */
export async function setAutostartEnabled(enabled: boolean): Promise<boolean> {
  if (await isPackaged()) return invokeCommand<boolean>("set_packaged_autostart_enabled", { enabled });
  await (enabled ? enableAutostart() : disableAutostart());
  return enabled;
}

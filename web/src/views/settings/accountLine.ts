// The settings panel's account line and buttons, drawn for a login or for none, in the
// interface's language; the controls' own status texts are shown as they are given.
import { translate } from "../../i18n/locale";
import type { AccountLogin } from "../../sync/reports";

function element<T extends HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

function emailOf(login: AccountLogin): string {
  const email = (login.user as { email?: unknown } | null | undefined)?.email;
  return typeof email === "string" && email !== "" ? email : translate("desktop.googleAccount");
}

/** `text` when given, else the line of the login; the buttons follow the login. */
export function drawAccountLine(text: string, login: AccountLogin | null): void {
  const status = element("cloudAccountStatus");
  const line = login
    ? translate("desktop.accountConnected").replace("{email}", () => emailOf(login))
    : translate("desktop.noAccount");
  if (status) status.textContent = text || line;
  const connect = element("cloudConnectButton");
  if (connect) connect.textContent = translate(login ? "desktop.reconnect" : "desktop.connectGoogle");
  for (const id of ["cloudSyncNowButton", "cloudLogoutButton"]) {
    const button = element(id);
    if (button) button.hidden = !login;
  }
}

// The settings panel's account line and buttons, drawn for a login or for none.
import type { AccountLogin } from "../../sync/reports";
import { texts } from "../../texts";

function element<T extends HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

function emailOf(login: AccountLogin): string {
  const email = (login.user as { email?: unknown } | null | undefined)?.email;
  return typeof email === "string" && email !== "" ? email : texts.accountDefaultName();
}

/** `text` when given, else the line of the login; the buttons follow the login. */
export function drawAccountLine(text: string, login: AccountLogin | null): void {
  const status = element("cloudAccountStatus");
  if (status) status.textContent = text || (login ? texts.accountConnected(emailOf(login)) : texts.accountNone());
  const connect = element("cloudConnectButton");
  if (connect) connect.textContent = login ? texts.accountReconnect() : texts.accountConnect();
  for (const id of ["cloudSyncNowButton", "cloudLogoutButton"]) {
    const button = element(id);
    if (button) button.hidden = !login;
  }
}

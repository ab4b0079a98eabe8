// The settings panel's account box: connect, sync now and disconnect, each with its line.
import { translate } from "../../i18n/locale";
import { signIn, signOut, syncNow } from "../../sync/cloud/account";
import { renderCloudAccount } from "../../sync/cloud/session";
import { errorText } from "../../errors";
import { syncFailureReason } from "../../sync/lastError";
import { texts } from "../../texts";

function element<T extends HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

export async function connectGoogleAccount(): Promise<void> {
  const button = element<HTMLButtonElement>("cloudConnectButton");
  if (button) button.disabled = true;
  renderCloudAccount(texts.connectWaiting());
  try {
    await signIn();
    renderCloudAccount(texts.connectDoneLine());
    const status = element("statusText");
    if (status) status.textContent = texts.connectDoneStatus();
  } catch (error) {
    renderCloudAccount(texts.connectFailed(errorText(error)));
  } finally {
    if (button) button.disabled = false;
  }
}

export function disconnectGoogleAccount(): void {
  signOut();
  renderCloudAccount(texts.disconnected());
}

export async function syncNowFromSettings(): Promise<void> {
  const button = element<HTMLButtonElement>("cloudSyncNowButton");
  if (button) {
    button.blur();
    button.disabled = true;
    button.textContent = translate("desktop.syncing");
  }
  try {
    const synced = await syncNow(() => renderCloudAccount(texts.syncNowRunning()));
    renderCloudAccount(synced ? texts.syncNowDone() : texts.syncNowFailed(syncFailureReason()));
  } catch (error) {
    // Without its copy of the notes the synchronisation does not run.
    renderCloudAccount(texts.syncNowNotRun(errorText(error)));
  } finally {
    if (button) {
      button.disabled = false;
      button.textContent = texts.syncNowLabel();
    }
  }
}

/** The viewer's account box: its buttons run the controls; the line shows the login. */
export function wireAccountControls(): void {
  element("cloudConnectButton")?.addEventListener("click", () => void connectGoogleAccount());
  element("cloudSyncNowButton")?.addEventListener("click", () => void syncNowFromSettings());
  element("cloudLogoutButton")?.addEventListener("click", disconnectGoogleAccount);
  renderCloudAccount();
}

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

/** Asks on the account line whether this computer's notes go into the account of `email`;
 *  resolves with the answer of the button the user pressed. */
function askToMergeInto(email: string): Promise<boolean> {
  const question = element("cloudOtherAccountQuestion");
  const merge = element("cloudOtherAccountMerge");
  const cancel = element("cloudOtherAccountCancel");
  if (!question || !merge || !cancel) return Promise.resolve(false);
  renderCloudAccount(texts.connectOtherAccount(email));
  question.hidden = false;
  return new Promise((resolve) => {
    const answer = (merged: boolean) => () => {
      merge.removeEventListener("click", onMerge);
      cancel.removeEventListener("click", onCancel);
      question.hidden = true;
      resolve(merged);
    };
    const [onMerge, onCancel] = [answer(true), answer(false)];
    merge.addEventListener("click", onMerge);
    cancel.addEventListener("click", onCancel);
  });
}

export async function connectGoogleAccount(): Promise<void> {
  const button = element<HTMLButtonElement>("cloudConnectButton");
  if (button) button.disabled = true;
  renderCloudAccount(texts.connectWaiting());
  try {
    if (!(await signIn(askToMergeInto))) {
      renderCloudAccount(texts.connectOtherAccountDeclined());
      return;
    }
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

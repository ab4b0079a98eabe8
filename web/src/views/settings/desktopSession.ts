// What the settings panel says about the desktop session: on GNOME on Wayland the offer to
// put the quick-note shortcut into GNOME's own keyboard settings (made only when the user
// presses the button), and, where no tray shows the program's icon, how to reach it.
import { errorText } from "../../errors";
import { byId } from "../../dom";
import { getDesktopSession, makeDesktopShortcut, type DesktopSession } from "../../window/desktop";
import { texts } from "../../texts";

const show = (id: string, shown: boolean): void => {
  byId(id).hidden = !shown;
};

/** Shows what the session asks of the user; null (nothing shown) when the shell cannot say. */
export async function renderDesktopSession(): Promise<DesktopSession | null> {
  const session = await getDesktopSession().catch(() => null);
  const offered = session?.shortcut === "offered";
  show("desktopShortcutOffer", offered);
  show("desktopShortcutButton", offered);
  show("desktopShortcutMade", session?.shortcut === "made");
  show("trayMissingHint", session?.tray === false);
  show("desktopSessionBox", session !== null && (session.shortcut !== "not-needed" || !session.tray));
  return session;
}

/** The user's yes: the shortcut is made, and the panel says so. Answers the status text. */
export async function makeShortcutAsked(): Promise<string> {
  try {
    await makeDesktopShortcut();
  } catch (error) {
    return texts.desktopShortcutFailed(errorText(error));
  }
  await renderDesktopSession();
  return texts.desktopShortcutMade();
}

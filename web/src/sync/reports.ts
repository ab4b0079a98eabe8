// What the synchronisation has to show the user. It draws nothing itself: the page's wiring
// names who draws (`reportTo`); until then, as in a test without a page, nothing is shown.

/** A login as far as its line needs it. */
export interface AccountLogin {
  user?: unknown;
}

export interface SyncReports {
  /** The window's status line, the quick window's. */
  statusLine(text: string): void;
  /** The daily usage warning the backend asked for. */
  usageLine(text: string): void;
  /** The settings panel's account line: `text`, or else the line of `login` (none: null);
   *  its buttons follow the login. */
  accountLine(text: string, login: AccountLogin | null): void;
}

const nowhere = (): void => undefined;
let reports: SyncReports = { statusLine: nowhere, usageLine: nowhere, accountLine: nowhere };

export function reportTo(drawers: SyncReports): void {
  reports = drawers;
}

/** Each line goes to the drawer named at the time it is shown. */
export const report: SyncReports = {
  statusLine: (text) => reports.statusLine(text),
  usageLine: (text) => reports.usageLine(text),
  accountLine: (text, login) => reports.accountLine(text, login),
};

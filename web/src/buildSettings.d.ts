// The build folder's settings (cmake/build-settings.ts.in, generated per build folder and
// resolved by vite.config.ts).
declare module "@plumquill/build-settings" {
  /** The cloud backend's base URL, an origin without a trailing "/". */
  export const BACKEND_URL: string;
  /** Sent as the `apikey` header with every request to the backend. */
  export const BACKEND_KEY: string;
  /** The web page the backend sends the browser to after sign-in. */
  export const CALLBACK_URL: string;
  /** Origin of the Google Drive API. */
  export const DRIVE_API_URL: string;
  /** Origin of the program's web host, whose guide pages the settings panel opens. */
  export const WEB_HOST_URL: string;
  /** The longest one request of the page may take, in milliseconds. */
  export const REQUEST_LIMIT_MS: number;
  /** The longest one request of the page may go without a byte arriving, in milliseconds. */
  export const STALL_LIMIT_MS: number;
}

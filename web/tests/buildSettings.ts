// The build settings of the page's own tests (a real build takes its build folder's).
export const BACKEND_URL = "https://backend.test.invalid";
export const BACKEND_KEY = "test-publishable-key";
export const CALLBACK_URL = "https://web.test.invalid/desktop-callback/";
export const DRIVE_API_URL = "https://drive.test.invalid";
export const WEB_HOST_URL = "https://web.test.invalid";
export const REQUEST_LIMIT_MS = 300_000;
export const STALL_LIMIT_MS = 120_000;

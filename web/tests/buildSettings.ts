// The build settings of the page's own tests (a real build takes its build folder's).
export const BACKEND_URL = "https://backend.test.invalid";
export const BACKEND_KEY = "test-publishable-key";
export const CALLBACK_URL = "https://web.test.invalid/desktop-callback/";
export const DRIVE_API_URL = "https://drive.test.invalid";
export const WEB_HOST_URL = "https://web.test.invalid";

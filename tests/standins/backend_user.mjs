// The one account the stand-ins know: the backend signs it in, Drive keeps its files.
export const STANDIN_USER_ID = "00000000-0000-4000-8000-000000000001";

export const STANDIN_USER = {
  id: STANDIN_USER_ID,
  aud: "authenticated",
  role: "authenticated",
  email: "tester@example.com",
  app_metadata: { provider: "google", providers: ["google"] },
  user_metadata: { full_name: "Test User" },
};

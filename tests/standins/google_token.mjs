// Google access tokens as the stand-ins hand them out: the backend stand-in mints one for
// `driveAccess`, the Drive stand-in checks it. Both sides share a secret, so a token is
// accepted only when the backend really issued it, for its user and until its expiry.
import { createHmac, randomBytes, timingSafeEqual } from "node:crypto";

export const DEFAULT_GOOGLE_SECRET = "plumquill-standin-google-secret";

function signature(body, secret) {
  return createHmac("sha256", secret).update(body).digest("base64url");
}

/** A token for `userId` that Drive accepts until `expiresAt` (milliseconds since the epoch). */
export function mintGoogleToken(userId, expiresAt, secret = DEFAULT_GOOGLE_SECRET) {
  const body = Buffer.from(JSON.stringify({ sub: userId, exp: expiresAt, n: randomBytes(6).toString("hex") })).toString(
    "base64url",
  );
  return `ya29.standin.${body}.${signature(body, secret)}`;
}

/** The user of a token still valid at `now`, or null. */
export function verifyGoogleToken(token, secret = DEFAULT_GOOGLE_SECRET, now = Date.now()) {
  const match = /^ya29\.standin\.([A-Za-z0-9_-]+)\.([A-Za-z0-9_-]+)$/.exec(token ?? "");
  if (!match) return null;
  const expected = Buffer.from(signature(match[1], secret));
  const given = Buffer.from(match[2]);
  if (expected.length !== given.length || !timingSafeEqual(expected, given)) return null;
  let claims;
  try {
    claims = JSON.parse(Buffer.from(match[1], "base64url").toString("utf8"));
  } catch {
    return null;
  }
  return typeof claims?.sub === "string" && Number(claims.exp) > now ? claims.sub : null;
}

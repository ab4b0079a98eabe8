// The page's modules run in WebKit, which has `crypto` and `File` everywhere; the unit tests run
// them in Node.js, which has them as globals only from 19 and 20 on (Debian 12's is 18).
import { File } from "node:buffer";
import { webcrypto } from "node:crypto";

globalThis.crypto ??= webcrypto as unknown as Crypto;
globalThis.File ??= File as unknown as typeof globalThis.File;

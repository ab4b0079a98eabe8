// The page's sources served by Vite's dev server, so a test can import the very modules a
// running page uses (same URL, same instance) and call them in a real browser.
import { createServer, type ViteDevServer } from "vite";
import { fileURLToPath } from "node:url";

export interface SourceServer {
  origin: string;
  close(): Promise<void>;
}

export async function startSourceServer(): Promise<SourceServer> {
  const server: ViteDevServer = await createServer({
    root: fileURLToPath(new URL("../../../", import.meta.url)),
    configFile: false,
    logLevel: "silent",
    resolve: { alias: { "@plumquill/build-settings": fileURLToPath(new URL("../../buildSettings.ts", import.meta.url)) } },
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false, watch: null },
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("no port");
  return { origin: `http://127.0.0.1:${address.port}`, close: () => server.close() };
}

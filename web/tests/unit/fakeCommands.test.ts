// The browser tests' stand-in for the native side refuses arguments as the shared command
// table says; the dispatcher's tests walk the real table with the same file and probes.
import { describe, expect, it } from "vitest";
import { argumentError, COMMAND_TABLE } from "../browser/support/fakeNative";

describe("fake native arguments", () => {
  it.each(COMMAND_TABLE.commands.map((command) => [command.name, command.args] as const))(
    "%s reads its arguments in order, each refused with its kind's reason",
    (name, args) => {
      const given: Record<string, unknown> = {};
      for (const [key, kind] of args) {
        const frame = `invalid args \`${key}\` for command \`${name}\`: `;
        expect(argumentError(name, given)).toBe(`${frame}command ${name} missing required key ${key}`);
        const { valid, refused, reason } = COMMAND_TABLE.kinds[kind];
        if (reason) expect(argumentError(name, { ...given, [key]: refused })).toBe(frame + reason);
        given[key] = valid;
      }
      expect(argumentError(name, given)).toBeNull();
    },
  );
});

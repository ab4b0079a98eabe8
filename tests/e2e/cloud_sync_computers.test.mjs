// Two or three computers on one Google account, each its own profile of the real program
// against the cloud stand-ins: what one computer does reaches the others, and no note or edit
// is lost on the way, nor does a purged note come back; and what another client (the phone)
// wrote into the data file stays there.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";

import { startCloudStandins } from "./lib/cloud.mjs";
import { Computer, DATA_FILE, driveData, driveTexts } from "./lib/computers.mjs";
import { storedNote } from "./lib/quick_note.mjs";

const SYNC_FAILED = "동기화에 실패했습니다. PC 메모 백업은 이 컴퓨터에 보관되어 있습니다.";

const notesOf = (...texts) => texts.map((text, i) => storedNote(`note-${i + 1}`, text, { sortOrder: (i + 1) * 1000 }));

/** Fresh stand-ins and the computers `setUp` starts, all ended after the suite. */
function withComputers(setUp) {
  const world = { standins: null, computers: [] };
  before(async () => {
    world.standins = await startCloudStandins();
    world.computers = await setUp();
  });
  after(async () => {
    for (const computer of world.computers) await computer.kill();
    world.standins?.stop();
  });
  return world;
}

/** Starts computers in turn (the sign-in's loopback port is one), each connected. */
async function connected(...stores) {
  const computers = [];
  for (const [index, notes] of stores.entries()) {
    const computer = await Computer.start(`computer ${index + 1}`, notes);
    await computer.connect();
    computers.push(computer);
  }
  return computers;
}

describe("a second computer connecting with notes nothing queued", () => {
  const world = withComputers(async () => {
    const [first] = await connected(notesOf("written on computer 1"));
    // Its notes came from another computer's folder: none of them is queued.
    const second = await Computer.start("computer 2", [
      storedNote("copied-1", "copied note 1"),
      storedNote("copied-2", "copied note 2"),
      storedNote("copied-3", "copied note 3"),
    ]);
    return [first, second];
  });

  test("merges them into the account, as its message says, and keeps them here", async () => {
    const [, second] = world.computers;
    await second.connect();
    const expected = ["copied note 1", "copied note 2", "copied note 3", "written on computer 1"];
    assert.deepEqual((await second.texts()).sort(), expected);
    assert.deepEqual((await driveTexts(world.standins)).sort(), expected);
  });
});

describe("a computer switched off with an edit not yet sent", () => {
  const world = withComputers(() => connected(notesOf("note C", "other note"), []));

  test("keeps the newer edit another computer made since, and its own text beside it, on both", async () => {
    const [first, third] = world.computers;
    await third.sync();
    await third.holdPasses();
    await third.edit("note C", "C as computer 3 wrote it");
    await third.settle();
    await third.crash();

    await first.edit("note C", "C as computer 1 wrote it later");
    await first.sync();

    await third.restart();
    await third.sync();
    await first.sync();
    const data = await driveData(world.standins);
    assert.equal(data.notes.find((note) => note.id === "note-1").content, "C as computer 1 wrote it later");
    for (const computer of [first, third]) {
      const texts = await computer.texts();
      assert.ok(texts.includes("C as computer 1 wrote it later"), `${computer.name} keeps the later edit`);
      assert.ok(texts.includes("C as computer 3 wrote it"), `${computer.name} keeps the earlier one beside it`);
    }
  });
});

describe("one note edited on two computers at once", () => {
  const world = withComputers(() => connected(notesOf("shared note"), [], []));

  test("ends with both texts on every computer", async () => {
    const [first, second, third] = world.computers;
    for (const computer of [second, third]) await computer.sync();
    await first.holdPasses();
    await second.holdPasses();
    await first.edit("shared note", "shared note, as computer 1 has it");
    await second.edit("shared note", "shared note, as computer 2 has it");
    for (const computer of [first, second, third, first]) await computer.sync();
    for (const computer of world.computers) {
      const texts = await computer.texts();
      for (const text of ["shared note, as computer 1 has it", "shared note, as computer 2 has it"]) {
        assert.ok(texts.includes(text), `${computer.name} holds "${text}"`);
      }
      assert.equal(texts.length, 2, `${computer.name}: the note and the copy beside it`);
    }
  });
});

describe("a reorder on one computer while another edits", () => {
  const world = withComputers(() => connected(notesOf("n1", "n2", "n3", "n4", "n5"), []));

  test("keeps the other computer's text edit, everywhere, in the new order", async () => {
    const [first, second] = world.computers;
    await second.sync();
    await first.holdPasses();
    await second.edit("n3", "n3 edited on computer 2");
    await second.sync();
    // Computer 1 has not seen the edit: its reorder renumbers (and queues) n3 as it had it.
    await first.reorder("n5", "n1");
    await first.showsRows(["n5", "n1", "n2", "n3", "n4"]);
    await first.sync();
    await second.sync();
    const order = ["n5", "n1", "n2", "n3 edited on computer 2", "n4"];
    for (const computer of world.computers) await computer.showsRows(order);
    assert.ok(!(await driveTexts(world.standins)).includes("n3"));
  });
});

describe("a note purged on one computer", () => {
  const world = withComputers(() => connected(notesOf("kept note", "note to purge"), []));

  test("stays gone when another computer that still held it makes a change", async () => {
    const [first, second] = world.computers;
    await second.sync();
    await first.remove("note to purge");
    await first.purge("note to purge");
    await first.sync();
    assert.ok(!(await driveTexts(world.standins)).includes("note to purge"));

    await second.edit("kept note", "kept note, edited on computer 2");
    await second.sync();
    await first.sync();
    assert.deepEqual(await driveTexts(world.standins), ["kept note, edited on computer 2"]);
    assert.deepEqual(await first.texts(), ["kept note, edited on computer 2"]);
    // Where it was live, it went to the trash, from where the user may still take it back.
    const held = (await second.notes()).find((note) => note.content === "note to purge");
    assert.equal(held?.archived, true);
  });
});

describe("a data file another client wrote", () => {
  const world = withComputers(() => connected(notesOf("desktop note")));
  const dataFile = async () => (await world.standins.drive.files()).find((file) => file.name === DATA_FILE);

  test("keeps the members this program does not know when it writes the file back", async () => {
    const [computer] = world.computers;
    const file = await dataFile();
    const data = JSON.parse(file.content);
    data.labels = [{ id: "label-1", name: "장보기" }];
    data.notes[0].checklist = [{ text: "우유", done: false }];
    data.categories[0].icon = "cart";
    await world.standins.drive.write(file.id, data);
    await computer.sync();
    await computer.edit("desktop note", "desktop note, edited here");
    await computer.sync();
    const written = await driveData(world.standins);
    assert.equal(written.formatVersion, 1);
    assert.deepEqual(written.labels, data.labels);
    assert.deepEqual(written.notes[0], { ...written.notes[0], content: "desktop note, edited here", checklist: data.notes[0].checklist });
    assert.equal(written.categories[0].icon, "cart");
  });

  test("in a newer format is left as it is: the pass says to update, and the notes here stay", async () => {
    const [computer] = world.computers;
    const file = await dataFile();
    const newer = { ...JSON.parse(file.content), formatVersion: 2 };
    await world.standins.drive.write(file.id, newer);
    await computer.edit("desktop note, edited here", "edited after the newer version wrote");
    await computer.accountButton(
      "cloudSyncNowButton",
      `${SYNC_FAILED} · Google Drive의 메모 데이터는 더 새로운 버전의 토반-릴이 저장한 것입니다. 토반-릴을 최신 버전으로 업데이트한 뒤 다시 동기화해 주세요. 이 컴퓨터의 메모는 그대로 있습니다.`,
    );
    assert.deepEqual(JSON.parse((await dataFile()).content), newer);
    assert.deepEqual(await computer.texts(), ["edited after the newer version wrote"]);
  });
});

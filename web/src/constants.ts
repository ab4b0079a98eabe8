// Timings, limits and fixed names shared by the page's modules.

export const ATTACHMENT_LIMIT = 10 * 1024 * 1024;
export const LOCAL_BACKUP_DELAY = 250;
export const QUEUE_DRAIN_DELAY = 5_000;
export const QUEUE_RETRY_DELAY = 30_000;
export const PASSIVE_INTERVAL = 30_000;
export const BOARD_PASSIVE_TICK = 60_000;
export const BOARD_SYNC_TIMEOUT = 45_000;
export const BOARD_SYNC_MARK = 2_500;
export const OCTET_STREAM = "application/octet-stream";

// Korean on purpose, in every language: names and texts that are data rather than display.
// They are stored in notes and backups, shared with other devices, given to saved files or
// looked for in a service's replies, so they must not follow the chosen language.

/** The category of a note that has none. */
export const UNCLASSIFIED = "미분류";
/** The name of an attached file that came without one. */
export const UNNAMED_FILE = "첨부 파일";
/** What a saved file's name starts with when its note gives it none. */
export const SAVED_NAME_PREFIX = "토반-릴-";
/** The name a download takes when it has none. */
export const DOWNLOAD_NAME = "토반-릴 첨부파일";
/** The name a picture is saved under from the lightbox when it has none. */
export const LIGHTBOX_PICTURE_NAME = "토반-릴-이미지.jpg";
/** The name of a category by its number, as a default or a stand-in for a missing name. */
export const numberedCategory = (number: number): string => `카테고리 ${number}`;
/** The script service's refusal of an update sent from an older revision. */
export const STALE_UPDATE_REFUSAL = "다른 기기에서 이 메모가 먼저 수정되었습니다";
/** The script service's answer for a note it does not hold (removed by another device). */
export const NOTE_NOT_FOUND = "메모를 찾을 수 없습니다";

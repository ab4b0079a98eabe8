// Timings, limits and fixed names shared by the page's modules.

export const ATTACHMENT_LIMIT = 10 * 1024 * 1024;
export const LOCAL_BACKUP_DELAY = 250;
export const QUEUE_DRAIN_DELAY = 5_000;
export const QUEUE_RETRY_DELAY = 30_000;
export const PASSIVE_INTERVAL = 30_000;
export const BOARD_PASSIVE_TICK = 60_000;
export const BOARD_SYNC_TIMEOUT = 45_000;
export const BOARD_SYNC_MARK = 2_500;
export const UNCLASSIFIED = "미분류";
export const OCTET_STREAM = "application/octet-stream";

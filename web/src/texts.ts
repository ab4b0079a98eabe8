// The page's texts that are Korean in every language: status lines, error messages and the
// labels, titles and placeholders the views draw without a translation key, one builder
// each, so every window words a state the same way. Texts that follow the chosen language
// are keys of i18n/messages.ts; Korean names kept in data are in constants.ts.

export const texts = {
  noteCount: (count: number, queued = 0): string =>
    queued > 0 ? `${count}개의 메모 · ${queued}건 동기화 대기` : `${count}개의 메모`,
  saveHint: (): string => "Ctrl+Enter로 저장",
  savedAwaitingSync: (): string => "저장됨 · Google 동기화 대기",
  savingAttachments: (): string => "첨부 파일을 저장하는 중…",
  nothingToSave: (): string => "메모 내용이나 첨부 파일을 입력하세요.",
  attachmentSaveFailed: (reason: string): string => `첨부 저장 실패: ${reason}`,
  noteSaveFailed: (reason: string): string => `메모 저장 실패: ${reason}`,
  notesDoNotFit: (): string => "메모 저장 공간(5MB)이 가득 찼습니다. 휴지통을 비우거나 메모를 줄여 주세요.",
  storeNearlyFull: (percent: number, notes: number): string =>
    `메모 저장 공간(5MB)이 ${percent}% 찼습니다 · 메모 약 ${notes}개를 더 저장할 수 있습니다. 휴지통을 비우거나 메모를 줄이면 공간이 늘어납니다.`,
  backupDidNotFit: (count: number, path: string | null): string =>
    `백업의 메모 ${count}개가 메모 저장 공간(5MB)에 들어가지 않아 불러오지 못했습니다. ` +
    (path ? `백업은 ${path}에 그대로 보관됩니다.` : "백업을 따로 보관하지 못했으니 recovery 폴더의 백업 파일을 다른 곳에 복사해 두세요."),
  picturesAttached: (count: number): string => `${count}장의 사진 첨부됨 · Ctrl+Enter로 저장`,
  filesAttached: (count: number): string => `${count}개의 파일 첨부됨 · Ctrl+Enter로 저장`,
  attachmentTooLarge: (): string => "첨부 파일 하나는 10MB 이하만 저장할 수 있습니다.",
  fileTooLarge: (): string => "파일 하나는 10MB 이하만 저장할 수 있습니다.",
  attachmentEmpty: (): string => "빈 파일(0바이트)은 첨부할 수 없습니다.",
  savingDropNote: (): string => "첨부 메모를 저장하는 중…",
  dropNoteAdded: (): string => "첨부 메모 추가됨 · 동기화 대기",
  moveFailed: (reason: string): string => `분류 이동 실패: ${reason}`,
  syncFailed: (reason: string): string => `동기화 실패 · ${reason}`,
  changeSetAside: (content: string, count: number, reason: string): string =>
    `동기화 보류 · ‘${content}’ 메모는 서비스에 없어 이 컴퓨터에만 남겨 두었습니다${count > 1 ? ` (외 ${count - 1}건)` : ""} · ${reason}`,
  sizeRestored: (width: number, height: number): string => `기본 크기 ${width} × ${height}로 복원됨`,
  sizeRestoreFailed: (reason: string): string => `크기 복원 실패: ${reason}`,
  attachmentLabel: (name: string): string => `첨부 · ${name}`,
  photoNote: (): string => "사진 메모",
  boardSyncReady: (): string => "PC와 모바일 메모 지금 동기화",
  boardSyncPreparing: (): string => "동기화 기능을 준비하는 중…",
  boardSyncPreparingLabel: (): string => "동기화 기능을 준비하는 중",
  boardSyncUnavailable: (): string => "동기화 기능을 준비하지 못했습니다. 전체 메모를 다시 열어 주세요.",
  boardSyncRunning: (): string => "PC와 모바일 메모를 동기화하는 중…",
  boardSyncRunningLabel: (): string => "PC와 모바일 메모를 동기화하는 중",
  boardSyncDelayed: (): string => "동기화 응답이 지연되고 있습니다. 백그라운드 작업은 계속될 수 있습니다.",
  boardSyncNotSent: (): string => "동기화 요청을 보내지 못했습니다. 다시 시도해 주세요.",
  boardSyncButton: (): string => "동기화",
  boardSyncDone: (): string => "완료",
  boardSyncFailed: (): string => "실패",
  pendingPictureAlt: (): string => "첨부할 이미지",
  attachmentCacheUnavailable: (): string => "이미지 저장소를 열 수 없습니다.",
  attachmentCacheWriteFailed: (): string => "이미지를 저장하지 못했습니다.",
  attachmentCacheReadFailed: (): string => "이미지를 불러오지 못했습니다.",
  attachmentCacheDeleteFailed: (): string => "이미지를 삭제하지 못했습니다.",
  pictureConversionFailed: (): string => "사진을 변환하지 못했습니다.",
  allCategories: (): string => "전체 분류",
  driveUnavailable: (): string => "Google Drive 동기화를 사용할 수 없습니다.",
  syncRetryScheduled: (): string => "로컬 저장됨 · 동기화 재시도 예정",
  serviceNoteMissing: (): string => "스크립트 서비스가 저장한 메모를 돌려주지 않았습니다.",
  serviceAttachmentMissing: (): string => "스크립트 서비스가 저장한 첨부 정보를 돌려주지 않았습니다.",
  serviceListInvalid: (): string => "스크립트 서비스의 메모 목록이 올바르지 않습니다.",
  serviceCategoriesInvalid: (): string => "스크립트 서비스의 카테고리 목록이 올바르지 않습니다.",
  connectPrompt: (): string => "먼저 Ctrl+Alt+M의 ⚙에서 Google 계정을 연결하세요.",
  syncingList: (count: number): string => (count > 0 ? `${count}개의 메모 · 동기화 중…` : "동기화 중…"),
  syncFailedCount: (queued: number, reason: string): string => `${queued}건 동기화 실패 · ${reason}`,
  deletedAwaitingSync: (count: number): string => `${count}개의 메모 · 삭제 동기화 대기`,
  editedAwaitingSync: (): string => "수정됨 · 동기화 대기",
  movedAwaitingSync: (category: string): string => `‘${category}’으로 이동됨 · 동기화 대기`,
  reorderAwaitingSync: (count: number): string => `${count}개의 메모 · 순서 동기화 대기`,
  composerSaved: (count: number): string => `${count}개의 메모 · 동기화 대기`,
  deleteUndone: (): string => "삭제를 되돌렸습니다 · 동기화 대기",
  loading: (): string => "불러오는 중…",
  trashLoadFailed: (reason: string): string => `휴지통을 불러오지 못했습니다: ${reason}`,
  trashCount: (total: number, selected: number | null): string =>
    selected === null ? `${total}개` : `${selected}/${total}개 선택`,
  trashSelectToggle: (selecting: boolean): string => (selecting ? "선택 취소" : "선택"),
  deleteSelected: (count: number): string => (count > 0 ? `선택 삭제 (${count})` : "선택 삭제"),
  trashEmpty: (): string => "휴지통이 비어 있습니다.",
  purgeQuestion: (count: number, everything: boolean): string =>
    everything
      ? `휴지통의 ${count}개 메모와 첨부 사진을 모두 삭제할까요? 복구할 수 없습니다.`
      : `${count}개 메모와 첨부 사진을 완전히 삭제할까요? 복구할 수 없습니다.`,
  purging: (count: number): string => `${count}개 메모를 완전히 삭제하는 중…`,
  purged: (count: number): string => `${count}개 메모를 완전히 삭제했습니다.`,
  purgeFailed: (reason: string): string => `완전 삭제 실패: ${reason}`,
  restoreFailed: (reason: string): string => `복원 실패: ${reason}`,
  deleteFailed: (reason: string): string => `삭제 실패: ${reason}`,
  pictureLoadingTitle: (): string => "사진을 불러오는 중",
  pictureLoading: (): string => "사진 불러오는 중…",
  pictureMissing: (): string => "사진 데이터가 없습니다.",
  pictureResizeHint: (): string => "오른쪽 아래 모서리를 드래그하여 크기 조절",
  pictureFailed: (): string => "사진을 불러오지 못했습니다.",
  fileDownloadedFromDevice: (name: string): string => `${name} 다운로드를 시작했습니다. · 이 기기에 저장된 파일`,
  fileRecoveredFromDrive: (name: string): string => `${name} 다운로드를 시작했습니다. · Google Drive에서 이 기기로 복구됨`,
  localFileCheckFailed: (reason: string): string => `로컬 첨부 파일 확인 실패: ${reason}`,
  fileNotOnDevice: (): string =>
    "이 기기에서 첨부 파일을 찾지 못했습니다. 동기화한 적이 있다면 Google 연결 후 다시 시도해 주세요.",
  fileNotInCloud: (): string => "이 첨부 파일을 Cloud 저장소에서 찾지 못했습니다. 지금 동기화를 다시 실행해 주세요.",
  fileDownloadFailed: (reason: string): string => `파일 다운로드 실패: ${reason}`,
  downloadSaved: (name: string, folder: string): string => `${name} 다운로드를 마쳤습니다. · ${folder}에 저장됨`,
  fileOpenFailed: (reason: string): string => `파일 열기 실패: ${reason}`,
  insecureLink: (): string => "https 주소가 아닌 링크는 열지 않습니다.",
  cloudLoginNeeded: (): string => "Google 계정 연결이 필요합니다.",
  cloudReconnectNeeded: (): string => "Google 계정을 다시 연결해야 합니다.",
  cloudRefreshFailed: (): string => "로그인 갱신에 실패했습니다.",
  cloudLoginExpiredLine: (): string => "계정 연결이 만료되었습니다. 다시 연결해 주세요.",
  cloudLoginExpired: (): string => "계정 연결이 만료되었습니다. Ctrl+Alt+M의 ⚙에서 계정을 다시 연결해 주세요.",
  cloudFunctionFailed: (action: string, status: number, detail: string): string =>
    [`${action} 요청 실패 (${status})`, detail, texts.serviceRemedy(status)].filter(Boolean).join(" · "),
  /** The procedure's own `message` when it gave one, else the request that failed. */
  cloudProcedureFailed: (name: string, status: number, message = ""): string =>
    [message || `${name} 요청 실패 (${status})`, texts.serviceRemedy(status)].filter(Boolean).join(" · "),
  driveAccessMissing: (): string => "Google Drive 접근 정보를 받지 못했습니다.",
  driveAccessAbandoned: (): string => "Google 계정 연결이 변경되어 Drive 요청을 중단했습니다.",
  driveRequestFailed: (detail: string, remedy = ""): string => `Google Drive 요청 실패: ${detail}${remedy ? ` · ${remedy}` : ""}`,
  /** What the user can do about a refusal of Drive with `status` and Drive's `reason`. */
  driveRemedy: (status: number, reason: string): string => {
    if (reason === "storageQuotaExceeded") return "Google Drive 저장 공간이 가득 찼습니다. Drive에서 공간을 비운 뒤 다시 동기화해 주세요.";
    if (status === 429 || /rateLimitExceeded$/i.test(reason)) return texts.serviceBusy();
    if (status === 401 || status === 403) return texts.reconnectHint();
    return status >= 500 ? texts.serviceDown() : "";
  },
  /** What the user can do about a refusal of the backend with `status` ("" when nothing). */
  serviceRemedy: (status: number): string => {
    if (status === 401) return texts.reconnectHint();
    if (status === 429) return texts.serviceBusy();
    return status >= 500 ? texts.serviceDown() : "";
  },
  reconnectHint: (): string => "Ctrl+Alt+M의 ⚙에서 계정을 다시 연결해 주세요.",
  serviceBusy: (): string => "사용 한도를 넘었습니다. 잠시 후 다시 동기화해 주세요.",
  serviceDown: (): string => "서버가 잠시 응답하지 못하고 있습니다. 잠시 후 다시 동기화해 주세요.",
  requestUnreachable: (host: string): string => `${host}에 연결하지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도해 주세요.`,
  /** A time limit as the request texts name it: "2분" for whole minutes, else "15초". */
  duration: (ms: number): string => (ms % 60_000 === 0 ? `${ms / 60_000}분` : `${Math.ceil(ms / 1000)}초`),
  requestStalled: (host: string, limit: string): string =>
    `${host}에서 ${limit} 동안 응답이 없어 요청을 중단했습니다. 잠시 후 다시 시도해 주세요.`,
  requestTooLong: (host: string, limit: string): string =>
    `${host} 요청이 ${limit} 안에 끝나지 않아 중단했습니다. 잠시 후 다시 시도해 주세요.`,
  serverLockBusy: (): string => "다른 기기에서 동기화 중입니다. 잠시 후 다시 시도해 주세요.",
  serverLockLapsed: (): string => "Google Drive 응답이 늦어 동기화 잠금 시간이 지났습니다. 잠시 후 다시 시도해 주세요.",
  driveDataTooLarge: (): string => "토반-릴 데이터가 너무 큽니다.",
  driveDataMalformed: (): string => "Google Drive의 토반-릴 데이터 형식이 올바르지 않습니다.",
  driveDataTooLargeToRead: (limit: number): string =>
    `Google Drive의 토반-릴 데이터 파일이 ${Math.round(limit / 1_000_000)}MB를 넘어 읽지 않았습니다. 이 컴퓨터의 메모는 그대로 있습니다. ` +
    "그 파일을 쓴 기기에서 휴지통을 비우거나 큰 메모를 지운 뒤 다시 동기화해 주세요.",
  driveDataFileGone: (): string =>
    "Google Drive에서 토반-릴 데이터 파일이 사라졌습니다. 이 컴퓨터의 메모는 그대로 있습니다. " +
    "다음 동기화 때 다시 찾아보고, 그래도 없으면 이 컴퓨터의 메모로 새로 만듭니다.",
  driveAttachmentIdInvalid: (): string => "첨부 파일 ID가 올바르지 않습니다.",
  driveAttachmentGone: (): string =>
    "Google Drive에 이 첨부 파일이 없습니다. 파일을 저장한 컴퓨터에서 동기화하면 다시 올라가니, 그 뒤에 다시 열어 주세요.",
  attachmentsLeftForLater: (names: readonly string[], reason: string): string => {
    const shown = names.slice(0, 3).map((name) => `‘${name}’`).join(", ") + (names.length > 3 ? " 외" : "");
    const which = names.length > 1 ? `첨부 파일 ${names.length}개(${shown})` : `첨부 파일 ${shown}`;
    return `${which}을(를) 이번에는 올리지 못해 다음 동기화 때 다시 올립니다. 다른 변경은 동기화됩니다 · ${reason}`;
  },
  usageWarning: (counts: {
    requests: unknown;
    requestsLimit: unknown;
    mutations: unknown;
    mutationsLimit: unknown;
    attachments: unknown;
    attachmentsLimit: unknown;
    uploadedMB: string;
    limitMB: string;
  }): string =>
    `사용량 주의 · 오늘 요청 ${counts.requests}/${counts.requestsLimit}, 변경 ${counts.mutations}/${counts.mutationsLimit}, ` +
    `첨부 ${counts.attachments}/${counts.attachmentsLimit}, ${counts.uploadedMB}/${counts.limitMB}MB`,
  syncLeaseBusy: (): string => "다른 메모 창의 동기화를 기다리는 중입니다. 잠시 후 다시 시도해 주세요.",
  driveDataMissing: (): string => "Google Drive 메모 데이터를 불러오지 못했습니다.",
  driveDataNewerFormat: (): string =>
    "Google Drive의 메모 데이터는 더 새로운 버전의 토반-릴이 저장한 것입니다. 토반-릴을 최신 버전으로 업데이트한 뒤 다시 동기화해 주세요. 이 컴퓨터의 메모는 그대로 있습니다.",
  driveDataFileMissing: (): string => "Google Drive의 토반-릴 데이터 파일을 찾지 못했습니다.",
  mergedDataTooLarge: (sizes: {
    total: number;
    limit: number;
    trash: { count: number; bytes: number };
    largest: readonly { title: string; bytes: number; where: "here" | "trash" | "elsewhere" }[];
  }): string => {
    const mb = (bytes: number): string => `${(bytes / 1_000_000).toFixed(1)}MB`;
    const where = { here: "", trash: " (휴지통)", elsewhere: " (다른 기기에만 있음)" };
    const named = sizes.largest.map((note) => `‘${note.title || "내용 없는 메모"}’ ${mb(note.bytes)}${where[note.where]}`).join(", ");
    const trash = sizes.trash.count > 0 ? `휴지통의 메모 ${sizes.trash.count}개(${mb(sizes.trash.bytes)})를 비우거나 ` : "";
    return (
      `Google Drive에 저장할 메모가 ${mb(sizes.limit)}를 넘어(${mb(sizes.total)}) 동기화하지 못했습니다. ` +
      `${trash}큰 메모를 지우고 휴지통에서 완전히 삭제한 뒤 다시 동기화해 주세요.${named ? ` 가장 큰 메모: ${named}.` : ""}`
    );
  },
  mergeKeptChanging: (): string =>
    "병합 중 PC 메모 변경이 계속되어 안전을 위해 로컬 반영을 중단했습니다. 잠시 후 다시 합쳐 주세요.",
  connectWaiting: (): string => "브라우저에서 Google 계정 연결을 완료하세요…",
  connectFailed: (reason: string): string => `연결 실패 · ${reason}`,
  connectMergeFailed: (reason: string): string =>
    `계정은 연결됐지만 기존 PC 메모를 합치지 못했습니다. 지금 동기화를 눌러 다시 합쳐 주세요.${reason ? ` · ${reason}` : ""}`,
  connectOtherAccount: (email: string): string =>
    `이 컴퓨터는 마지막으로 다른 Google 계정과 동기화했습니다. 이 컴퓨터의 메모를 ${email || "새"} 계정에 합칠까요?`,
  connectOtherAccountDeclined: (): string => "연결하지 않았습니다. 이 컴퓨터의 메모는 그대로 있습니다.",
  connectDoneLine: (): string => "Google 계정 연결 및 기존 PC 메모 합치기가 완료됐습니다.",
  connectDoneStatus: (): string => "Google 계정 연결 및 메모 합치기가 완료됐습니다.",
  disconnected: (): string => "이 기기에서 계정 연결을 해제했습니다.",
  syncNowRunning: (): string => "PC와 Cloud 메모를 동기화하는 중…",
  syncNowDone: (): string => "동기화를 완료했습니다.",
  syncNowFailed: (lastError: string): string =>
    `동기화에 실패했습니다. PC 메모 백업은 이 컴퓨터에 보관되어 있습니다.${lastError ? ` · ${lastError}` : ""}`,
  syncNowNotRun: (reason: string): string => `PC 메모 백업을 저장하지 못해 동기화하지 않았습니다 · ${reason}`,
  syncNowLabel: (): string => "지금 동기화",
  boardConnectFirst: (): string => "먼저 Google 계정을 연결해 주세요.",
  boardOffline: (): string => "인터넷 연결을 확인해 주세요.",
  boardSynced: (): string => "PC와 모바일 메모를 동기화했습니다.",
  boardNotSynced: (): string => "동기화하지 못했습니다.",
  categoryNameMissing: (): string => "모든 카테고리 이름을 입력하세요.",
  categoryNamesRepeat: (): string => "카테고리 이름은 서로 달라야 합니다.",
  categoriesSaved: (): string => "카테고리를 저장했습니다.",
  categoryNameLabel: (position: number): string => `${position}번 카테고리 이름`,
  categoryColourLabel: (position: number): string => `${position}번 카테고리 색상`,
  categoryDeleteTitle: (): string => "이 카테고리 삭제 · 메모는 미분류로 이동",
  newCategoryName: (position: number): string => `새 카테고리 ${position}`,
  shortcutsConflict: (failed: readonly string[]): string => `다른 프로그램과 충돌: ${failed.join(", ")}`,
  shortcutsApplied: (): string => "모든 단축키가 적용되었습니다.",
  shortcutsFailed: (reason: string): string => `단축키 적용 실패: ${reason}`,
  webAppUrlInvalid: (): string => "웹 앱 URL을 확인하세요.",
  apiTokenInvalid: (): string => "API 토큰을 확인하세요.",
  autostartFailed: (reason: string): string => `자동 실행 설정 실패: ${reason}`,
  desktopShortcutFailed: (reason: string): string => `단축키를 만들지 못했습니다: ${reason}`,
  desktopShortcutMade: (): string => "GNOME 단축키를 만들었습니다.",
  syncSettingsSaved: (): string => "동기화 설정을 저장했습니다.",
  settingsSaved: (): string => "설정을 저장했습니다.",

  // Labels, titles and placeholders of elements the views build.
  attachLabel: (): string => "사진 또는 파일 첨부",
  pastedPictureAlt: (): string => "붙여넣은 이미지",
  pendingPictureRemove: (): string => "첨부 이미지 제거",
  pendingFileRemove: (): string => "첨부 파일 제거",
  noteImageAlt: (): string => "메모 첨부 이미지",
  fileDownloadTitle: (): string => "첨부 파일 내려받기",
  rowTitle: (postIt: boolean): string =>
    postIt ? "다른 카테고리나 미분류로 드래그하여 이동 · 더블클릭하여 수정" : "더블클릭하여 바로 수정",
  rowDelete: (): string => "이 메모 삭제",
  rowHandleTitle: (): string => "위아래로 드래그하여 순서 변경",
  rowHandleLabel: (): string => "메모 순서 변경",
  cardHandleTitle: (): string => "드래그하여 순서 또는 카테고리 변경",
  cardDelete: (): string => "메모 삭제",
  panelAddTitle: (category: string): string => `${category} 메모 추가`,
  boardComposerPlaceholder: (): string => "메모 입력 후 Ctrl+Enter",
  trashCheckLabel: (): string => "삭제할 메모 선택",
  purgeOne: (): string => "완전삭제",
};

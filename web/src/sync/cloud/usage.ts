// The usage line that the backend's function replies can ask for.
import { currentWindow } from "../../shell";
import { texts } from "../../texts";

const MB = 1_048_576;

export function showUsageWarning(usage: unknown): void {
  const report = usage as Record<string, unknown> | null | undefined;
  if (!report?.warning || !report.limits) return;
  const limits = report.limits as Record<string, unknown>;
  const line = texts.usageWarning({
    requests: report.dailyRequests,
    requestsLimit: limits.requestsPerDay,
    mutations: report.dailyMutations,
    mutationsLimit: limits.mutationsPerDay,
    attachments: report.dailyAttachments,
    attachmentsLimit: limits.attachmentsPerDay,
    uploadedMB: (Number(report.dailyUploadBytes) / MB).toFixed(1),
    limitMB: (Number(limits.uploadBytesPerDay) / MB).toFixed(0),
  });
  if (typeof document === "undefined") return;
  const status = document.getElementById(currentWindow() === "viewer" ? "viewerStatus" : "statusText");
  if (status) status.textContent = line;
}

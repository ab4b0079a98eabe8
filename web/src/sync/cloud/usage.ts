// The usage line that the backend's function replies can ask for.
import { texts } from "../../texts";
import { report } from "../reports";

const MB = 1_048_576;

export function showUsageWarning(usage: unknown): void {
  const counts = usage as Record<string, unknown> | null | undefined;
  if (!counts?.warning || !counts.limits) return;
  const limits = counts.limits as Record<string, unknown>;
  const line = texts.usageWarning({
    requests: counts.dailyRequests,
    requestsLimit: limits.requestsPerDay,
    mutations: counts.dailyMutations,
    mutationsLimit: limits.mutationsPerDay,
    attachments: counts.dailyAttachments,
    attachmentsLimit: limits.attachmentsPerDay,
    uploadedMB: (Number(counts.dailyUploadBytes) / MB).toFixed(1),
    limitMB: (Number(limits.uploadBytesPerDay) / MB).toFixed(0),
  });
  report.usageLine(line);
}

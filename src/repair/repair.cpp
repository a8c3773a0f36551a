// The window's file check on its thread, and the repair through the update.
#include "repair/repair.h"

#include <system_error>

#include "app/activity.h"
#include "app/app.h"
#include "app/digest.h"

void startFileCheck(App& app) {
  RepairState& r = app.repair;
  // A start while a check runs is ignored. A finished thread from an earlier check is joined
  // first, because assigning to a joinable std::thread calls std::terminate.
  if (r.stage == FileCheckStage::Checking || !canStart(app, Activity::FileCheck)) return;
  if (r.thread.joinable()) r.thread.join();
  auto job = std::make_shared<FileCheckJob>();
  r.job = job;
  r.stage = FileCheckStage::Checking;
  r.result = {};
  r.error.clear();
  try {
    // The lambda holds its own shared_ptr to the job and its own copy of the release folder. The
    // thread writes only into the job and sets finished last.
    r.thread = std::thread([job, release = app.releaseDir] {
      job->ok = checkReleaseFiles(release, job->result, job->error, &job->stop, &job->filesDone);
      job->finished.store(true);
    });
  } catch (const std::system_error& e) {
    r.job.reset();
    r.stage = FileCheckStage::Failed;
    r.error = std::string("cannot start the check: ") + e.what();
  }
}

void pollFileCheck(App& app) {
  RepairState& r = app.repair;
  // Nothing is read from the job until the thread has set finished; only then are ok, result and
  // error taken.
  if (r.stage != FileCheckStage::Checking || !r.job || !r.job->finished.load()) return;
  if (r.thread.joinable()) r.thread.join();
  r.stage = r.job->ok ? FileCheckStage::Done : FileCheckStage::Failed;
  r.result = std::move(r.job->result);
  r.error = std::move(r.job->error);
  r.job.reset();
  // repairNow is cleared only when damage is found: a clean or failed check leaves it set.
  if (r.repairNow && filesDamaged(r)) {
    r.repairNow = false;
    startRepair(app);
  }
}

bool filesDamaged(const RepairState& repair) {
  return repair.stage == FileCheckStage::Done && (!repair.result.missing.empty() || !repair.result.changed.empty());
}

std::string repairTag(const std::string& version) { return "v" + version; }

void startRepair(App& app) {
  if (!app.selfUpdate) return;
  app.startUpdate(repairTag(launcherVersion), launcherVersion, UpdateKind::Repair);
}

void stopFileCheck(RepairState& repair) {
  if (repair.job) repair.job->stop.store(true);
  if (repair.thread.joinable()) repair.thread.join();
}

void digestRepair(Digest& d, App& app) {
  const RepairState& r = app.repair;
  d.add(int(r.stage));
  d.add(r.job ? r.job->filesDone.load() : size_t(0));
  d.add(r.result.missing.size());
  d.add(r.result.changed.size());
  d.add(r.error);
}

// The picture's share of the diagnosis: what the notices and the report's
// list are drawn from.
#include "diagnose/diagnosis.h"

#include "app/app.h"
#include "app/digest.h"
#include "plat/text.h"

void digestDiagnosis(Digest& d, App& app) {
  const Diagnosis& g = app.diagnosis;
  for (const PreflightFinding& f : g.preflight.findings) {
    d.add(int(f.id));
    d.add(f.blocks);
    d.add(f.have);
    d.add(f.need);
    d.add(f.detail);
  }
  for (PreflightId id : g.preflight.dismissed) d.add(int(id));
  d.add(int(g.buildCause));
  d.add(int(g.discCause));
  d.add(g.stall.stalled);
  // The notice counts whole minutes of silence.
  if (g.stall.stalled) d.add(long(silentSeconds(g.stall, plat::nowSeconds()) / 60));
  d.add(g.report.open);
  d.add(g.report.members.size());
  d.add(g.report.savedPath);
  d.add(g.report.error);
}

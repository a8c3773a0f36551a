// The picture's digest: every part in one list.
#include "app/digest.h"

namespace {

using DigestPart = void (*)(Digest&, App&);
// The order is fixed, since each add folds in the value before it.
constexpr DigestPart kDigestParts[] = {
    digestShell,         digestDiscCheck, digestBuild,          digestGame,   digestReleaseInfo, digestUpdateCheck,
    digestUpdateInstall, digestPlayTab,   digestMaintenanceTab, digestAccess, digestDiagnosis,   digestRepair,
};

}  // namespace

// Starts from zero each call, so equal states give equal numbers.
size_t pictureDigest(App& app) {
  Digest d;
  for (DigestPart part : kDigestParts) part(d, app);
  return d.value;
}

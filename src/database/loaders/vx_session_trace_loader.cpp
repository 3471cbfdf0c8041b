/*
 * Loads the recorded traces of a stored session from the memory cache, the trace file or the
 * server. A table of accessors for each trace kind lets one loader serve them all: its start adds
 * the operations that apply, and their completion blocks pass the trace to a common finishing step
 * that stores, caches and publishes it. The loader for all traces instead sends one request for
 * the kinds that have no local file, and writes each of them itself. Downloaded bytes are checked
 * against their record count before they are stored. Sessions are looked up by object id whenever
 * needed, and the results are guarded by mutexes.
 */
#include "src/database/loaders/vx_session_trace_loader.h"

#include <filesystem>
#include <string>

#include "platform/foundation/app_home.h"
#include "src/database/loaders/vx_trace_loading_operations.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/network/objects/session.h"
#include "src/network/objects/sync_results.h"

using platform::Data;
using platform::Status;

namespace {

// Without a logging service the text is dropped.
void logError(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagError, text);
}

// The trace of the kind an answer carries; nullptr when it has no bytes of it.
const VXNetworkTraceData* traceWithBytes(const VXTraceKindTraits& kind,
                                         const VXNetworkSession& session) {
  // The result points into the answer, so it must not be used after the answer is gone. A missing
  // trace and one with zero bytes are treated alike.
  const VXNetworkTraceData* trace = kind.responseTrace(session);
  return trace && trace->traceData && !trace->traceData->empty() ? trace : nullptr;
}

// A kind's traits from the session's info record, its trace accessor and server flag, the
// answer's trace of the kind and the info's write operation.
template <typename Trace, typename Info, typename Answer>
VXTraceKindTraits makeTraits(const char* className,
                             const char* suffix,
                             std::uint64_t bit,
                             VXTraceKind traceKind,
                             std::shared_ptr<Info> (VXDatabaseSession::*info)(),
                             std::shared_ptr<Trace> (Info::*stored)(),
                             bool (Info::*available)() const,
                             std::optional<Answer> VXNetworkSession::*answer,
                             Status (Info::*add)(const Data&, std::uint64_t)) {
  // The member pointers are captured by value in the lambdas below, so the finished traits do not
  // depend on the arguments of this call. A session without the info record reads as having no
  // stored trace and nothing on the server; only a write reports that as an error.
  VXTraceKindTraits t;
  t.traceClassName = className;
  t.cacheSuffix = suffix;
  t.optionBit = bit;
  t.kind = traceKind;
  t.storedTrace = [=](VXDatabaseSession& s) -> std::shared_ptr<VXDatabaseTrace> {
    auto record = (s.*info)();
    return record ? ((*record).*stored)() : nullptr;
  };
  t.availableOnServer = [=](VXDatabaseSession& s) {
    auto record = (s.*info)();
    return record && ((*record).*available)();
  };
  t.responseTrace = [=](const VXNetworkSession& n) -> const VXNetworkTraceData* {
    return (n.*answer) ? &*(n.*answer) : nullptr;
  };
  t.write = [=](VXDatabaseSession& s, const Data& data, std::uint64_t count) -> Status {
    auto record = (s.*info)();
    if (!record)
      return platform::Error("com.kestravon.database", 1, "The session's info record is missing");
    // The info record is saved only after the bytes were added; if adding fails, its error is
    // returned and no save is tried.
    if (Status written = ((*record).*add)(data, count); !written)
      return written;
    return record->save();
  };
  // Trace is deduced from the info record's accessor, so traces made from a file or from bytes
  // have the same class as the stored one.
  t.fileTrace = [](const std::string& path, std::int32_t count) {
    return std::static_pointer_cast<VXDatabaseTrace>(std::make_shared<Trace>(path, count));
  };
  t.dataTrace = [](Data data, std::int32_t count) {
    return std::static_pointer_cast<VXDatabaseTrace>(
        std::make_shared<Trace>(std::move(data), count));
  };
  return t;
}

}  // namespace

// Checks a download before it is used: the bytes must be a four-byte big-endian count followed by
// exactly that many records. If a record took 12 bytes, a header of 00 00 00 03 would need 4 + 3 *
// 12 = 40 bytes in all; 39 or 41 would give the truncated error. A count of 0 with just the four
// header bytes is valid.
platform::Result<std::int32_t> VXDownloadedTraceRecordCount(VXTraceKind kind,
                                                            const VXNetworkTraceData& trace) {
  if (!trace.traceData)
    return platform::Error(kVXTraceErrorDomain, VXTraceErrorTruncated,
                           "The downloaded trace carries no bytes");
  const Data& bytes = *trace.traceData;
  const std::size_t recordSize = VXTraceRecordSize(kind);
  // Stays -1 when there are fewer than four bytes, so the size check below fails without reading
  // past the end.
  std::int64_t count = -1;
  // The cast to a signed 32-bit value turns a header with its top bit set into a negative count,
  // which is refused: FF FF FF FF reads as -1.
  if (bytes.size() >= 4)
    count = static_cast<std::int32_t>((std::uint32_t(bytes[0]) << 24) |
                                      (std::uint32_t(bytes[1]) << 16) |
                                      (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]));
  // The product is computed in 64 bits, so a huge count cannot wrap around to a size that happens
  // to match.
  const bool sized =
      count >= 0 && bytes.size() == 4 + static_cast<std::uint64_t>(count) * recordSize;
  // The count sent beside the bytes is optional, but when present it must agree with the header.
  const bool counted = !trace.traceCount || *trace.traceCount == count;
  if (sized && counted)
    return static_cast<std::int32_t>(count);
  // The text names the count sent beside the bytes if there is one, else the one from the header,
  // which is -1 when the header is too short.
  return platform::Error(kVXTraceErrorDomain, VXTraceErrorTruncated,
                         std::string("The downloaded ") + VXTraceSuffixForKind(kind) + " holds " +
                             std::to_string(bytes.size()) + " bytes for " +
                             std::to_string(trace.traceCount ? *trace.traceCount : count) +
                             " records of " + std::to_string(recordSize) + " bytes");
}

// Built on the first call and kept until the program ends, so the address may be held by loaders
// and their blocks. The same holds for the other kinds.
const VXTraceKindTraits& VXTraceKindTraits::location() {
  static const VXTraceKindTraits t = makeTraits(
      "VXDatabaseLocationTrace", "location", kVXTraceLoadLocation, VXTraceKind::Location,
      &VXDatabaseSession::locationInfo, &VXDatabaseLocationInfo::locationTrace,
      &VXDatabaseLocationInfo::locationTraceAvailableOnServer, &VXNetworkSession::locationTraceData,
      &VXDatabaseLocationInfo::addLocationTraceData);
  return t;
}

// Elevation has no info record of its own: it is read from and written to the session's location
// info.
const VXTraceKindTraits& VXTraceKindTraits::elevation() {
  static const VXTraceKindTraits t = makeTraits(
      "VXDatabaseElevationTrace", "elevation", kVXTraceLoadElevation, VXTraceKind::Elevation,
      &VXDatabaseSession::locationInfo, &VXDatabaseLocationInfo::elevationTrace,
      &VXDatabaseLocationInfo::elevationTraceAvailableOnServer,
      &VXNetworkSession::elevationTraceData, &VXDatabaseLocationInfo::addElevationTraceData);
  return t;
}

const VXTraceKindTraits& VXTraceKindTraits::heartRate() {
  static const VXTraceKindTraits t = makeTraits(
      "VXDatabaseHeartRateTrace", "heartRate", kVXTraceLoadHeartRate, VXTraceKind::HeartRate,
      &VXDatabaseSession::heartRateInfo, &VXDatabaseHeartRateInfo::heartRateTrace,
      &VXDatabaseHeartRateInfo::heartRateTraceAvailableOnServer,
      &VXNetworkSession::heartRateTraceData, &VXDatabaseHeartRateInfo::addHeartRateTraceData);
  return t;
}

const VXTraceKindTraits& VXTraceKindTraits::speed() {
  static const VXTraceKindTraits t =
      makeTraits("VXDatabaseSpeedTrace", "speed", kVXTraceLoadSpeed, VXTraceKind::Speed,
                 &VXDatabaseSession::speedInfo, &VXDatabaseSpeedInfo::speedTrace,
                 &VXDatabaseSpeedInfo::speedTraceAvailableOnServer,
                 &VXNetworkSession::speedTraceData, &VXDatabaseSpeedInfo::addSpeedTraceData);
  return t;
}

// The loader.

std::string VXSessionTraceLoader::identifierForSessionObjectId(const std::string& objectId,
                                                               const char* traceClassName) {
  // The class name keeps loaders of different kinds for one session apart in the pool; without it
  // the id stands for all traces.
  return traceClassName ? objectId + traceClassName : objectId;
}

void VXSessionTraceLoader::resetTraceCache() {
  sharedTraceCache().removeAllObjects();
}

// A null session becomes an empty object id, with which later lookups find no session instead of
// failing here.
VXSessionTraceLoader::VXSessionTraceLoader(const std::shared_ptr<VXDatabaseSession>& session,
                                           std::shared_ptr<VXNetworkEngine> networkEngine,
                                           const VXTraceKindTraits* traits)
    : VXSessionTraceLoader(session ? session->objectId() : std::string(),
                           std::move(networkEngine),
                           traits) {}

// The id is moved into sessionObjectId_, so cacheName_ is built from that member, which must
// therefore be declared before it. For an id "X" the speed loader is identified as
// "XVXDatabaseSpeedTrace" but caches under "Xspeed".
VXSessionTraceLoader::VXSessionTraceLoader(std::string objectId,
                                           std::shared_ptr<VXNetworkEngine> networkEngine,
                                           const VXTraceKindTraits* traits)
    : VXResourceLoader(
          identifierForSessionObjectId(objectId, traits ? traits->traceClassName : nullptr)),
      traits_(traits),
      networkEngine_(std::move(networkEngine)),
      sessionObjectId_(std::move(objectId)),
      cacheName_(traits ? sessionObjectId_ + traits->cacheSuffix : sessionObjectId_) {}

std::shared_ptr<VXDatabaseTrace> VXSessionTraceLoader::loadedTrace() const {
  std::lock_guard lock(stateMutex_);
  return loadedTrace_;
}
bool VXSessionTraceLoader::loadedFromDisk() const {
  std::lock_guard lock(stateMutex_);
  return loadedFromDisk_;
}
bool VXSessionTraceLoader::loadedFromMemory() const {
  std::lock_guard lock(stateMutex_);
  return loadedFromMemory_;
}

// Looks the session up by id on each call, so the loader holds no record between its start and a
// later completion block. A failed lookup is logged and gives nullptr, which callers must handle
// like a missing session.
std::shared_ptr<VXDatabaseSession> VXSessionTraceLoader::sessionInCurrentContext() const {
  if (sessionObjectId_.empty())
    return nullptr;
  auto found = VXDatabaseSession::findByObjectId(sessionObjectId_);
  if (!found) {
    logError("Cannot look up the session of a trace loader: " +
             found.error().localizedDescription());
    return nullptr;
  }
  return *found;
}

void VXSessionTraceLoader::addCacheLoadingOperation() {
  auto op = std::make_shared<VXTraceCacheLoadingOperation>(cache(), cacheName_);
  // The block holds the loader weakly and its own operation by raw pointer: a shared pointer to
  // the operation stored inside the operation would keep it alive for good.
  std::weak_ptr<VXSessionTraceLoader> weak = sharedAs<VXSessionTraceLoader>();
  auto* raw = op.get();
  op->setCompletionBlockIfNotCanceled([weak, raw] {
    auto loader = weak.lock();
    if (!loader)
      return;
    {
      // The lock ends before the finishing step, which takes the same mutex itself.
      std::lock_guard lock(loader->stateMutex_);
      loader->loadedFromMemory_ = true;
    }
    // A trace from the memory cache is neither written to disk nor cached again.
    loader->_finishOperationWithDatabaseTrace(raw->cachedObject(), false, false);
  });
  _addLoadingOperation(op);
}

void VXSessionTraceLoader::addFileLoadingOperationFromFilePath(const std::string& path,
                                                               std::int32_t traceCount,
                                                               bool availableOnServer) {
  // Needs the traits for the file factory and the kind, so it must not be called on a loader
  // without them.
  auto op = std::make_shared<VXTraceFileLoadingOperation>(path, traceCount, traits_->fileTrace);
  std::weak_ptr<VXSessionTraceLoader> weak = sharedAs<VXSessionTraceLoader>();
  op->setDamagedFileCheck(
      traits_->kind, [weak, path, availableOnServer](const platform::Error& damage) {
        logError("The stored trace " + path + " does not decode: " + damage.localizedDescription());
        if (availableOnServer) {
          // Served as it is, it would break every later load too; the download comes next.
          std::error_code ec;
          // This overload reports failure through ec instead of throwing, so a file that cannot be
          // removed does not stop the block.
          std::filesystem::remove(path, ec);
          return;
        }
        // Its only copy: kept for whatever can still be read from it.
        if (auto loader = weak.lock())
          loader->setError(damage);
      });
  auto* raw = op.get();
  op->setCompletionBlockIfNotCanceled([weak, raw] {
    auto loader = weak.lock();
    if (!loader)
      return;
    {
      std::lock_guard lock(loader->stateMutex_);
      loader->loadedFromDisk_ = true;
    }
    // The trace came from its file, so it goes into the memory cache but is not written to disk
    // again.
    loader->_finishOperationWithDatabaseTrace(raw->loadedTrace(), false, true);
  });
  _addLoadingOperation(op);
}

void VXSessionTraceLoader::addNetworkLoadingOperationForLoadOptions(
    std::uint64_t options,
    std::function<std::shared_ptr<VXDatabaseTrace>(const VXNetworkSession&)> convert) {
  // The server knows the session by its global id; 0 is passed when the session can no longer be
  // found.
  auto session = sessionInCurrentContext();
  auto op = std::make_shared<VXTraceNetworkLoadingOperation>(networkEngine_,
                                                             session ? session->globalId() : 0);
  op->setSessionLoadOptions(options);
  std::weak_ptr<VXSessionTraceLoader> weak = sharedAs<VXSessionTraceLoader>();
  auto* raw = op.get();
  op->setCompletionBlockIfNotCanceled([weak, raw, convert = std::move(convert)] {
    auto loader = weak.lock();
    if (!loader)
      return;
    if (auto failure = raw->errorResponse()) {
      // The server's own error is preferred; without one, an error is made with the HTTP status as
      // its code. The conversion is not run in either case.
      loader->setError(failure->error
                           ? *failure->error
                           : platform::Error(kVXResourceLoadingErrorDomain, failure->httpStatusCode,
                                             "The session could not be loaded"));
      return;
    }
    auto answer = std::dynamic_pointer_cast<VXNLoadSessionSuccessResponse>(raw->successResponse());
    if (!answer || !answer->session)
      return;  // nothing to take: no trace, no error
    // The conversion may return nullptr to say that there is nothing to publish; a trace it does
    // return is both stored and cached.
    loader->_finishOperationWithDatabaseTrace(convert(*answer->session), true, true);
  });
  _addLoadingOperation(op);
}

void VXSessionTraceLoader::_finishOperationWithDatabaseTrace(
    const std::shared_ptr<VXDatabaseTrace>& trace,
    bool cacheOnDisk,
    bool cacheInMemory) {
  // A source without a trace leaves the result of an earlier one in place.
  if (!trace)
    return;
  // Storing needs the traits to know which info record to write. If the session is gone or the
  // write fails, the trace is still cached and published, so the user sees it although it was not
  // kept on disk.
  if (cacheOnDisk && traits_) {
    auto session = sessionInCurrentContext();
    auto bytes = trace->traceData();
    if (session && bytes) {
      // A negative count is raised to 0 before the conversion to unsigned, where -1 would become
      // 2^64 - 1.
      const auto count = static_cast<std::uint64_t>(std::max(0, trace->traceCount()));
      if (Status written = traits_->write(*session, *bytes, count); !written)
        logError("A downloaded trace could not be stored: " +
                 written.error().localizedDescription());
    }
  }
  if (cacheInMemory)
    cache().setObject(cacheName_, trace);
  // Locked only for the assignment, so readers do not wait for the disk write above.
  std::lock_guard lock(stateMutex_);
  loadedTrace_ = trace;
}

// Adds the sources from nearest to farthest: memory cache, trace file, server. The file is added
// only if the record names one, the download only if the server has the trace, and without a
// session just the cache remains. All are added before the base class starts.
void VXSessionTraceLoader::_start() {
  if (traits_) {
    addCacheLoadingOperation();
    if (auto session = sessionInCurrentContext()) {
      auto stored = traits_->storedTrace(*session);
      const bool onServer = traits_->availableOnServer(*session);
      if (stored && !stored->filePath().empty())
        addFileLoadingOperationFromFilePath(platform::expandTilde(stored->filePath()),
                                            stored->traceCount(), onServer);
      if (onServer) {
        // Copied out so that the conversion can use the traits without the loader, which it holds
        // only weakly.
        const VXTraceKindTraits* kind = traits_;
        std::weak_ptr<VXSessionTraceLoader> weak = sharedAs<VXSessionTraceLoader>();
        addNetworkLoadingOperationForLoadOptions(
            kind->optionBit,
            [kind, weak](const VXNetworkSession& answer) -> std::shared_ptr<VXDatabaseTrace> {
              // An answer without this kind's trace gives none, and nothing is written.
              const VXNetworkTraceData* trace = traceWithBytes(*kind, answer);
              if (!trace)
                return nullptr;
              // Checked before a trace is made: returning nullptr here keeps damaged bytes out of
              // both the file and the cache, while the error tells the caller why.
              auto count = VXDownloadedTraceRecordCount(kind->kind, *trace);
              if (!count) {
                if (auto loader = weak.lock())
                  loader->setError(count.error());
                return nullptr;
              }
              return kind->dataTrace(*trace->traceData, *count);
            });
      }
    }
  }
  VXResourceLoader::_start();
}

// All traces.

std::vector<std::shared_ptr<VXDatabaseTrace>> VXAllTracesLoader::loadedTraces() const {
  std::lock_guard lock(tracesMutex_);
  return loadedTraces_;
}

// Asks only for kinds that have no local file and that the server has. If speed and location
// qualify and heart rate already has a file, options combines the speed and location bits, and a
// single request fetches both.
void VXAllTracesLoader::_start() {
  std::uint64_t options = 0;
  if (auto session = sessionInCurrentContext()) {
    for (const auto* kind : {&VXTraceKindTraits::speed(), &VXTraceKindTraits::heartRate(),
                             &VXTraceKindTraits::elevation(), &VXTraceKindTraits::location()}) {
      auto stored = kind->storedTrace(*session);
      if ((!stored || stored->filePath().empty()) && kind->availableOnServer(*session))
        options |= kind->optionBit;
    }
  }
  // With nothing to fetch no operation is added, but the base class is still started.
  if (options != 0) {
    std::weak_ptr<VXAllTracesLoader> weak = sharedAs<VXAllTracesLoader>();
    addNetworkLoadingOperationForLoadOptions(
        options,
        [weak, options](const VXNetworkSession& answer) -> std::shared_ptr<VXDatabaseTrace> {
          // The answer arrives later, so the session is looked up anew; if it or the loader is
          // gone, nothing is written.
          auto loader = weak.lock();
          auto session = loader ? loader->sessionInCurrentContext() : nullptr;
          if (!session)
            return nullptr;
          std::vector<std::shared_ptr<VXDatabaseTrace>> collected;
          for (const auto* kind : {&VXTraceKindTraits::elevation(), &VXTraceKindTraits::location(),
                                   &VXTraceKindTraits::speed(), &VXTraceKindTraits::heartRate()}) {
            // Kinds that were not asked for are skipped even if the answer carries them, so a
            // trace already on disk is not overwritten.
            if (!(options & kind->optionBit))
              continue;
            const VXNetworkTraceData* trace = traceWithBytes(*kind, answer);
            if (!trace)
              continue;
            auto count = VXDownloadedTraceRecordCount(kind->kind, *trace);
            // A damaged or unwritable kind is left out and the rest are still taken. Damage is set
            // as the loader's error, whereas a failed write is only logged.
            if (!count) {
              loader->setError(count.error());
              continue;
            }
            if (Status written =
                    kind->write(*session, *trace->traceData, static_cast<std::uint64_t>(*count));
                !written) {
              logError("A downloaded trace could not be stored: " +
                       written.error().localizedDescription());
              continue;
            }
            // Read back from the record after the write, so the collected trace is the stored one
            // and not a copy made from the answer.
            if (auto stored = kind->storedTrace(*session))
              collected.push_back(std::move(stored));
          }
          // The list is replaced in one step, so readers see the old or the new one and not a
          // half-filled one. It holds only the kinds written by this request. Returning nullptr
          // then makes the common finishing step do nothing, as there is no single trace to
          // publish.
          std::lock_guard lock(loader->tracesMutex_);
          loader->loadedTraces_ = std::move(collected);
          return nullptr;
        });
  }
  VXResourceLoader::_start();
}

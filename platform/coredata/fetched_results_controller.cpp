/*
 * Runs a fetch, groups the rows into sections and reports later differences to a delegate. The
 * first successful performFetch subscribes to the context's change notification. From then on each
 * notification fetches again through the same load step, compares the new sections with the held
 * ones by object pointer, swaps them in and only then calls the delegate. Lookups by index path
 * read the held sections, so they answer for the last successful load.
 */
#include "platform/coredata/fetched_results_controller.h"

#include <unordered_map>
#include <unordered_set>

namespace platform::coredata {

FetchedResultsController::FetchedResultsController(FetchRequest request,
                                                   ManagedObjectContextPtr context,
                                                   std::string sectionNameKeyPath,
                                                   std::string)
    : request_(std::move(request)),
      context_(std::move(context)),
      sectionKey_(std::move(sectionNameKeyPath)) {}

FetchedResultsController::~FetchedResultsController() = default;

// Starts a new section whenever the name differs from the previous row's, so names A, A, B, A give
// three sections, A, B and A. Rows must therefore arrive sorted by the section key for each name
// to appear once. Without a section key all rows share one section with an empty name, and no rows
// means no sections.
Status FetchedResultsController::load(std::vector<FetchedResultsSectionInfo>& out) {
  out.clear();
  auto objects = context_->executeFetchRequest(request_);
  if (!objects)
    return objects.error();
  for (auto& o : *objects) {
    std::string name =
        sectionKey_.empty() ? std::string() : o->valueForKeyPath(sectionKey_).stringValue();
    if (out.empty() || out.back().name != name)
      out.push_back({name, {}});
    out.back().objects.push_back(std::move(o));
  }
  return {};
}

Status FetchedResultsController::performFetch() {
  if (!context_)
    return coreDataError(kPersistentStoreOperationError, "No context to fetch in");
  // Loading clears its target first, so a failed fetch here leaves the controller with no
  // sections.
  if (auto st = load(sections_); !st)
    return st;
  // Later calls fetch again but keep the first subscription, so a change is not handled twice. The
  // callback holds a weak pointer so that the subscription does not keep the controller alive.
  // Taking it needs a controller already owned by a shared_ptr.
  if (!token_.active()) {
    std::weak_ptr<FetchedResultsController> weak =
        std::static_pointer_cast<FetchedResultsController>(shared_from_this());
    token_ = NotificationCenter::defaultCenter().addObserver(
        kManagedObjectContextObjectsDidChangeNotification,
        static_cast<const Object*>(context_.get()), [weak](const Notification& n) {
          if (auto self = weak.lock())
            self->contextChanged(n);
        });
  }
  return {};
}

std::vector<ManagedObjectPtr> FetchedResultsController::fetchedObjects() const {
  std::vector<ManagedObjectPtr> out;
  for (const auto& s : sections_)
    out.insert(out.end(), s.objects.begin(), s.objects.end());
  return out;
}

ManagedObjectPtr FetchedResultsController::objectAtIndexPath(const IndexPath& p) const {
  if (p.section >= sections_.size() || p.row >= sections_[p.section].objects.size())
    return nullptr;
  return sections_[p.section].objects[p.row];
}

std::optional<IndexPath> FetchedResultsController::indexPathForObject(
    const ManagedObjectPtr& object) const {
  for (size_t s = 0; s < sections_.size(); ++s) {
    for (size_t r = 0; r < sections_[s].objects.size(); ++r) {
      if (sections_[s].objects[r] == object)
        return IndexPath{s, r};
    }
  }
  return std::nullopt;
}

// Fetches into a local list, so a failed fetch keeps the old sections and tells the delegate
// nothing. The whole difference is worked out before the swap, while both lists are still at hand.
void FetchedResultsController::contextChanged(const Notification& n) {
  std::vector<FetchedResultsSectionInfo> fresh;
  if (!load(fresh))
    return;
  std::unordered_set<const ManagedObject*> updated;
  for (const auto& v : n.userInfo[kUpdatedObjectsKey].asArray()) {
    if (auto o = v.asObjectOf<ManagedObject>())
      updated.insert(o.get());
  }
  auto index = [](const std::vector<FetchedResultsSectionInfo>& secs) {
    std::unordered_map<const ManagedObject*, IndexPath> m;
    for (size_t s = 0; s < secs.size(); ++s) {
      for (size_t r = 0; r < secs[s].objects.size(); ++r)
        m[secs[s].objects[r].get()] = {s, r};
    }
    return m;
  };
  auto before = index(sections_);
  auto after = index(fresh);
  struct Change {
    ManagedObjectPtr object;
    std::optional<IndexPath> from, to;
    FetchedResultsChangeType type;
  };
  std::vector<Change> changes;
  for (const auto& s : sections_) {
    for (const auto& o : s.objects) {
      if (!after.count(o.get()))
        changes.push_back({o, before[o.get()], std::nullopt, FetchedResultsChangeType::Delete});
    }
  }
  // An object that merely shifts is not reported: after an insert at row 0, the old row 0 now sits
  // at row 1 but gets no change unless the notification lists it as updated.
  for (const auto& s : fresh) {
    for (const auto& o : s.objects) {
      auto it = before.find(o.get());
      IndexPath to = after[o.get()];
      if (it == before.end()) {
        changes.push_back({o, std::nullopt, to, FetchedResultsChangeType::Insert});
      } else if (updated.count(o.get())) {
        // Equal paths alone do not prove the object stayed. If the only object of section A at {0,
        // 0} is renamed into section B, it is still at {0, 0}, but the names differ, so it is a
        // Move.
        bool moved = !(it->second == to) || sections_[it->second.section].name != s.name;
        changes.push_back(
            {o, it->second, to,
             moved ? FetchedResultsChangeType::Move : FetchedResultsChangeType::Update});
      }
    }
  }
  // Sections are matched by name. Delete indexes count in the old list and Insert indexes in the
  // new one.
  std::vector<std::pair<size_t, FetchedResultsChangeType>> sectionChanges;
  std::unordered_set<std::string> oldNames, newNames;
  for (const auto& s : sections_)
    oldNames.insert(s.name);
  for (const auto& s : fresh)
    newNames.insert(s.name);
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (!newNames.count(sections_[i].name))
      sectionChanges.emplace_back(i, FetchedResultsChangeType::Delete);
  }
  for (size_t i = 0; i < fresh.size(); ++i) {
    if (!oldNames.count(fresh[i].name))
      sectionChanges.emplace_back(i, FetchedResultsChangeType::Insert);
  }
  // The old list stays alive because deleted sections are reported from it below. The swap happens
  // even without a delegate, and before the callbacks, so a delegate that queries the controller
  // sees the new content.
  auto old = std::move(sections_);
  sections_ = std::move(fresh);
  if (changes.empty() && sectionChanges.empty())
    return;
  // The locked pointer keeps the delegate alive through the whole run of callbacks.
  auto delegate = delegate_.lock();
  if (!delegate)
    return;
  delegate->controllerWillChangeContent(*this);
  for (const auto& [i, type] : sectionChanges) {
    delegate->controllerDidChangeSection(
        *this, type == FetchedResultsChangeType::Delete ? old[i] : sections_[i], i, type);
  }
  for (const auto& c : changes)
    delegate->controllerDidChangeObject(*this, c.object, c.from, c.type, c.to);
  delegate->controllerDidChangeContent(*this);
}

}  // namespace platform::coredata

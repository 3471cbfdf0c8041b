#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/lists/index_path.h"

class VXDatabaseSession;
class VXReuseableCollectionViewDataSource;
class VXSessionDetailData;
class VXTemperatureFormatter;

// The rows of an annotation page and where they sit in its list: the row models made from the
// session's annotation and live-tracking counts, the sections a page adds them to in the list's
// data source, and a row's place there, found by identity, never by position.
class VXAnnotationRows {
 public:
  VXAnnotationRows();
  ~VXAnnotationRows();

  // Rows from the session (nullptr: all unset); temperatures in the unit set now.
  void load(VXDatabaseSession* session);
  std::shared_ptr<VXSessionDetailData> weather, temperature, wind, humidity;
  std::shared_ptr<VXSessionDetailData> feeling, surface, note;
  std::shared_ptr<VXSessionDetailData> cheers, friends;
  bool isChooser(const std::shared_ptr<VXSessionDetailData>& row) const {
    return row && (row == feeling || row == surface);
  }

  // The list's data source the rows are shown through.
  void setDataSource(std::shared_ptr<VXReuseableCollectionViewDataSource> source);
  // Adds a section of the rows given (absent ones left out), without animation.
  void addSection(std::int64_t identifier, std::vector<std::shared_ptr<VXSessionDetailData>> rows);
  // The row at a place of the list; nullptr where there is none (the picker's section).
  std::shared_ptr<VXSessionDetailData> rowAt(std::int64_t identifier, std::int32_t index) const;
  std::shared_ptr<VXSessionDetailData> rowAt(const platform::ui::IndexPath& path) const;
  std::optional<std::int32_t> positionOf(std::int64_t identifier,
                                         const std::shared_ptr<VXSessionDetailData>& row) const;
  std::optional<platform::ui::IndexPath> indexPathOf(
      std::int64_t identifier,
      const std::shared_ptr<VXSessionDetailData>& row) const;

  // The picker's section: its identifier and the list position it opens at.
  void setPickerSection(std::int64_t identifier, std::int32_t index);
  bool pickerOpen() const;
  // Opens the picker (animated); `opened` runs with its list section once it is in.
  void openPicker(std::function<void(std::size_t section)> opened);
  // Closes the picker (animated) and runs `closed` after it, at once where it is not open.
  void closePicker(std::function<void()> closed);

  // A weather or temperature chosen shows in its row.
  void showWeather(std::int64_t code);
  void showTemperature(double degrees);

 private:
  std::shared_ptr<VXTemperatureFormatter> temperatureFormatter_;
  std::shared_ptr<VXReuseableCollectionViewDataSource> dataSource_;
  std::int64_t pickerSection_ = -1;
  std::int32_t pickerIndex_ = 0;
};

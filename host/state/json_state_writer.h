// The program's part of the state dump, written as JSON members.
#pragma once

#include "host/state/json_writer.h"
#include "shell/program_entry.h"

namespace host {

// Keeps the JSON whole whatever the program reports: an EndObject without
// its BeginObject is dropped, and Close() ends the objects left open.
class JsonStateWriter : public kurvo::StateWriter {
 public:
  explicit JsonStateWriter(JsonWriter& json) : json_(json) {}

  void Number(std::string_view name, int64_t value) override { json_.Number(name, value); }
  void Boolean(std::string_view name, bool value) override { json_.Boolean(name, value); }
  void Text(std::string_view name, std::string_view value) override { json_.String(name, value); }
  void BeginObject(std::string_view name) override {
    json_.BeginObject(name);
    ++depth_;
  }
  void EndObject() override {
    if (depth_ == 0) return;
    json_.EndObject();
    --depth_;
  }
  void Close() {
    while (depth_ > 0) EndObject();
  }

 private:
  JsonWriter& json_;
  int depth_ = 0;
};

}  // namespace host

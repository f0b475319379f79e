#pragma once

#include <string>

#include <json/value.h>

#include "store/records.h"
#include "wire/json_values.h"

namespace wexo {

// Request bodies (POST /v1/projects, /v1/contexts, /v1/tasks), one record
// each, as UTF-8 text in the indented form. Empty text travels as null (the
// name of a project or context excepted), times as wire times or null.
// A task's "repeater" is present only with a repeat mode, "assignment" only
// with an assignment attribute, "reminders" only with at least one reminder;
// "tags" is null without a tag.
std::string ProjectToJson(const ProjectRecord& project);
std::string ContextToJson(const ContextRecord& context);
std::string TaskToJson(const TaskRecord& task);

// The same objects as JSON values, in either direction. In the answer form a
// task always carries "repeater", "assignment", "reminders" and "tags"
// (empty ones included), because a reader of the answer keeps what a missing
// or null member leaves out.
Json::Value ProjectToValue(const ProjectRecord& project, WireForm form = WireForm::Request);
Json::Value ContextToValue(const ContextRecord& context, WireForm form = WireForm::Request);
Json::Value TaskToValue(const TaskRecord& task, WireForm form = WireForm::Request);

// Entries that only the service sends.
Json::Value TagToValue(const TagRecord& tag);
Json::Value ContactToValue(const ContactRecord& contact);

}  // namespace wexo

// A component's text function: every program's calls of it are text calls.
#pragma once
QString Worded(std::int32_t number, const QString& args);

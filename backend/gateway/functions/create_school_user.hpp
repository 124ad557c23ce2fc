#pragma once
// The function create-school-user: a school administrator (or a super
// administrator) creates an account and its users row, both or neither.
#include <httplib.h>

#include "core/app.hpp"

namespace gateway::functions {

void create_school_user(App& app, const httplib::Request& req, httplib::Response& res);

}  // namespace gateway::functions

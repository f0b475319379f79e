#pragma once

namespace wexo {

// This project's own extension of the protocol, which clients that follow
// the documented one never send, so the service answers them as before.
//
// A GET of "/v1/sync_many" with kRevisionsHeader ("1") gets a "revision"
// member in every task entry: how many versions of the task the service
// stored.
//
// A POST of "/v1/tasks" with kBaseRevisionHeader (a decimal revision, 0 for
// none) is stored only when the service holds no other revision of the task
// than the one the changes started from. Then the answer is 200 with
// {"revision": N}, the task's new revision; else it is 409 with the held
// task as an entry of the sync answer, with its "revision", and nothing is
// stored.
inline constexpr const char* kRevisionsHeader = "X-Wexo-Revisions";
inline constexpr const char* kBaseRevisionHeader = "X-Wexo-Base-Revision";

}  // namespace wexo

#pragma once

namespace ZuaRestHandler {

// The user's gender as profiles and registrations carry it. The fixed
// underlying type keeps any other value well defined: a profile read from
// bytes may hold one, and the profile update names it "unknown".
enum Gender : int {
    GenderNotSet = 0,
    GenderMale = 1,
    GenderFemale = 2
};

} // namespace ZuaRestHandler

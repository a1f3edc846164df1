#pragma once
// Several roles of one machine, for code that uses more than one of them: a
// Roles<Files, Devices> names them roles.files and roles.devices. It is made from one or
// more objects, each role from the first of them that plays it: the whole System, one
// double per role, a layer that plays a few roles in front of the machine that plays the
// rest, or Roles that name more. Code that uses one role takes that role alone.

#include <type_traits>
#include <utility>

#include "platform/System.h"

namespace deck {

template <class Role>
struct RoleOf;
template <> struct RoleOf<Files> { Files& files; };
template <> struct RoleOf<Devices> { Devices& devices; };
template <> struct RoleOf<Process> { Process& process; };
template <> struct RoleOf<Timing> { Timing& timing; };
template <> struct RoleOf<Events> { Events& events; };
template <> struct RoleOf<Libraries> { Libraries& libraries; };
template <> struct RoleOf<Registry> { Registry& registry; };
template <> struct RoleOf<SoundOutput> { SoundOutput& sound; };

namespace roles {
template <class R, class Part>
inline constexpr bool kPlays =
    std::is_base_of_v<R, std::remove_cvref_t<Part>> || std::is_base_of_v<RoleOf<R>, std::remove_cvref_t<Part>>;
template <class R, class... Parts>
inline constexpr bool kPlayedByOne = (kPlays<R, Parts> || ...);

template <class R, class First, class... Rest>
RoleOf<R> FirstPlaying(First& first, Rest&... rest) {
  if constexpr (std::is_base_of_v<RoleOf<R>, std::remove_cv_t<First>>) {
    return static_cast<const RoleOf<R>&>(first);
  } else if constexpr (std::is_base_of_v<R, std::remove_cv_t<First>>) {
    return RoleOf<R>{first};
  } else {
    return FirstPlaying<R>(rest...);
  }
}
}  // namespace roles

template <class... R>
struct Roles : RoleOf<R>... {
  template <class... Parts>
    requires(sizeof...(Parts) > 0 && (roles::kPlayedByOne<R, Parts...> && ...))
  Roles(Parts&&... parts) : RoleOf<R>(roles::FirstPlaying<R>(parts...))... {}
};

}  // namespace deck

#pragma once

#include <string>

// The maker's addresses the settings screens link to. They are configuration: the app sets
// them once at start-up (or a test points them at its own server); nothing else spells them.
struct VXSettingsLinks {
  // The product web site and the name the About screen shows for it.
  std::string websiteURLString = "https://www.kestravon.com/";
  std::string websiteName = "www.kestravon.com";
  // The help site shown inside the app, also the support button's title.
  std::string supportURLString = "https://help.kestravon.com/";
  // Social pages of the maker.
  std::string facebookPageURLString = "https://www.facebook.com/kestravon";
  std::string facebookPageId = "105217102851432";
  std::string twitterURLString = "https://twitter.com/kestravon";
  std::string googlePlusURLString = "https://plus.google.com/+kestravon";
  // The fitness video channel: host and channel user.
  std::string videoChannelBaseURLString = "https://www.youtube.com";
  std::string videoChannelUser = "kestravonfitness";

  static const VXSettingsLinks& current();
  static void setCurrent(VXSettingsLinks links);
};

#pragma once

// The sample values the demonstration data shows; invented for this store.
namespace xh_sample {
inline constexpr const char* kPhoneNumber = "13800138000";
inline constexpr const char* kRegion = "浙江 杭州 西湖区";
inline constexpr const char* kIntroduction = "喜欢在湖边散步，也喜欢把路上的风景拍下来。";
inline constexpr const char* kPersonName = "林小舟";
inline constexpr const char* kSecondPersonName = "周一禾";
inline constexpr const char* kAvatarUrl = "https://example.com/sample/avatar.png";
inline constexpr const char* kPhotoUrl = "https://example.com/sample/photo.jpg";
inline constexpr const char* kAboutTitle = "关于本应用";
// About a hundred characters of text and emoji runs, wondering whether text and pictures
// should be laid out mixed.
inline constexpr const char* kAlbumText =
    "今天一直在想，文字和图片到底要不要混排呢？😄😄😄如果混在一起，读起来会不会更有意思？🌟🌟"
    "还是各放各的更清楚一些🤔🤔🤔先写下来，等晚上再慢慢琢磨，顺便配上几张今天拍的照片📷📷，大家觉得怎么样？";
}  // namespace xh_sample

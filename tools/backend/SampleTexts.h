/*
 * Read-only tables of sample wording, plus a few plain counts. Each std::array deduces its length
 * from its initialiser, so a new entry needs no size changed by hand; kTitles, with five strings,
 * has size() 5. The elements are const char*, so == between two of them compares addresses, not
 * text.
 */
#pragma once

#include <array>

namespace backendcli::sample {

// Short posts, nicknames, titles, cities, headwear and comments written for the sample feed.
inline constexpr std::array kPosts = {
    "今天的晚霞好美，下班路上停下来看了好久",
    "有没有人和我一样，周末只想在家睡觉",
    "新开的面馆味道不错，牛肉给得很足",
    "第一次自己做蛋糕，虽然有点塌但是很好吃",
    "地铁上看到一个小朋友在认真背古诗，好可爱",
    "加班到十点，楼下的便利店还亮着灯",
    "下雨天最适合听歌发呆",
    "终于把拖了三个月的书看完了",
    "谁能推荐几部轻松的电影？",
    "今天跑了五公里，给自己点个赞",
    "猫咪又把我的耳机线咬断了",
    "想去海边走走，吹吹风",
    "早起的鸟儿有虫吃，早起的我只有困",
    "楼下的桂花开了，整条街都是香的",
    "有人一起去爬山吗？这周六",
    "今天被陌生人的一句谢谢温暖到了",
    "考试终于结束了，放假倒计时",
    "奶茶第二杯半价，可是我只有一个人",
};

inline constexpr std::array kNicknames = {"云朵里的鱼", "晚风", "小橘子", "路过的猫", "南山南", "白日梦想家",
                                          "一杯清茶", "夏天的风", "无名小卒", "追光的人", "月亮不睡", "青柠"};

inline constexpr std::array kTitles = {"夜行者", "追梦人", "话痨", "暖心大使", "吃货"};

inline constexpr std::array kCities = {"北京市", "上海市", "广州市", "深圳市", "成都市", "杭州市"};

inline constexpr std::array kHeadwear = {"crown", "bunny_ears", "halo", "bamboo", "phoenix_crown", "rainbow_horn",
                                         "gold_ingot"};

inline constexpr std::array kComments = {"哈哈哈，同感", "好羡慕啊", "在哪里呀？求地址", "加油！", "说得太对了",
                                         "我也想去", "看起来好好吃", "抱抱你", "周六可以一起", "真好"};

// Plain numbers, not derived from a table here: unlike the arrays above, they do not adjust
// themselves and must be edited by hand.
inline constexpr int kThemeCount = 10;
inline constexpr int kPhotoCount = 10;
inline constexpr int kCardCount = 26;

}  // namespace backendcli::sample

/*
 * Pins down the mapping between emoji characters and their colon-delimited names, such as U+1F604
 * and :smile:, in both directions. The tests first hold the alias table against a fixed list of
 * names, then check the picker's entries and their drawn pictures, and last send strings through
 * plainStringFromEmojiString (characters to names) and emojiStringFromString (names to
 * characters). Expected characters are built from code points by a small UTF-8 encoder, so they do
 * not come from the converter under test. Several names can share one emoji, so a name turned into
 * a character and back need not return as the same name.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <sstream>

#include "app/chat/CDEmotionUtils.h"
#include "tests/support/TestEnvironment.h"

namespace {

using CDEmotionUtilsTest = testenv::Test;

// Every alias name both devices must know, in alphabetical order.
constexpr const char* kAliasNames =
    "+1 -1 100 1234 8ball a ab abc abcd accept aerial_tramway airplane alarm_clock alien ambulance "
    "anchor angel anger angry anguished ant apple aquarius aries arrow_backward arrow_double_down "
    "arrow_double_up arrow_down arrow_down_small arrow_forward arrow_heading_down arrow_heading_up "
    "arrow_left arrow_lower_left arrow_lower_right arrow_right arrow_right_hook arrow_up "
    "arrow_up_down arrow_up_small arrow_upper_left arrow_upper_right arrows_clockwise "
    "arrows_counterclockwise art articulated_lorry astonished athletic_shoe atm b baby baby_bottle "
    "baby_chick baby_symbol back baggage_claim balloon ballot_box_with_check bamboo banana bangbang "
    "bank bar_chart barber baseball basketball bath bathtub battery bear bee beer beers beetle "
    "beginner bell bento bicyclist bike bikini bird birthday black_circle black_joker "
    "black_large_square black_medium_small_square black_medium_square black_nib black_small_square "
    "black_square_button blossom blowfish blue_book blue_car blue_heart blush boar boat bomb book "
    "bookmark bookmark_tabs books boom boot bouquet bow bowling boy bread bride_with_veil "
    "bridge_at_night briefcase broken_heart bug bulb bullettrain_front bullettrain_side bus busstop "
    "bust_in_silhouette busts_in_silhouette cactus cake calendar calling camel camera cancer candy "
    "capital_abcd capricorn car card_index carousel_horse cat cat2 cd chart "
    "chart_with_downwards_trend chart_with_upwards_trend checkered_flag cherries cherry_blossom "
    "chestnut chicken children_crossing chocolate_bar christmas_tree church cinema circus_tent "
    "city_sunrise city_sunset cl clap clapper clipboard clock1 clock10 clock1030 clock11 clock1130 "
    "clock12 clock1230 clock130 clock2 clock230 clock3 clock330 clock4 clock430 clock5 clock530 "
    "clock6 clock630 clock7 clock730 clock8 clock830 clock9 clock930 closed_book closed_lock_with_key "
    "closed_umbrella cloud clubs cocktail coffee cold_sweat collision computer confetti_ball "
    "confounded confused congratulations construction construction_worker convenience_store cookie "
    "cool cop copyright corn couple couple_with_heart couplekiss cow cow2 credit_card crescent_moon "
    "crocodile crossed_flags crown cry crying_cat_face crystal_ball cupid curly_loop "
    "currency_exchange curry custard customs cyclone dancer dancers dango dart dash date "
    "deciduous_tree department_store diamond_shape_with_a_dot_inside diamonds disappointed "
    "disappointed_relieved dizzy dizzy_face do_not_litter dog dog2 dollar dolls dolphin door doughnut "
    "dragon dragon_face dress dromedary_camel droplet dvd e-mail ear ear_of_rice earth_africa "
    "earth_americas earth_asia egg eggplant eight_pointed_black_star eight_spoked_asterisk "
    "electric_plug elephant email end envelope envelope_with_arrow euro european_castle "
    "european_post_office evergreen_tree exclamation expressionless eyeglasses eyes facepunch factory "
    "fallen_leaf family fast_forward fax fearful feet ferris_wheel file_folder fire fire_engine "
    "fireworks first_quarter_moon first_quarter_moon_with_face fish fish_cake fishing_pole_and_fish "
    "fist flags flashlight flipper floppy_disk flower_playing_cards flushed foggy football footprints "
    "fork_and_knife fountain four_leaf_clover free fried_shrimp fries frog frowning fuelpump "
    "full_moon full_moon_with_face game_die gem gemini ghost gift gift_heart girl "
    "globe_with_meridians goat golf grapes green_apple green_book green_heart grey_exclamation "
    "grey_question grimacing grin grinning guardsman guitar gun haircut hamburger hammer hamster hand "
    "handbag hankey hatched_chick hatching_chick headphones hear_no_evil heart heart_decoration "
    "heart_eyes heart_eyes_cat heartbeat heartpulse hearts heavy_check_mark heavy_division_sign "
    "heavy_dollar_sign heavy_exclamation_mark heavy_minus_sign heavy_multiplication_x heavy_plus_sign "
    "helicopter herb hibiscus high_brightness high_heel hocho honey_pot honeybee horse horse_racing "
    "hospital hotel hotsprings hourglass hourglass_flowing_sand house house_with_garden hushed "
    "ice_cream icecream id ideograph_advantage imp inbox_tray incoming_envelope "
    "information_desk_person information_source innocent interrobang iphone izakaya_lantern "
    "jack_o_lantern japan japanese_castle japanese_goblin japanese_ogre jeans joy joy_cat key "
    "keycap_ten kimono kiss kissing kissing_cat kissing_closed_eyes kissing_heart "
    "kissing_smiling_eyes koala koko lantern large_blue_circle large_blue_diamond "
    "large_orange_diamond last_quarter_moon last_quarter_moon_with_face laughing leaves ledger "
    "left_luggage left_right_arrow leftwards_arrow_with_hook lemon leo leopard libra light_rail link "
    "lips lipstick lock lock_with_ink_pen lollipop loop loudspeaker love_hotel love_letter "
    "low_brightness m mag mag_right mahjong mailbox mailbox_closed mailbox_with_mail "
    "mailbox_with_no_mail man man_with_gua_pi_mao man_with_turban mans_shoe maple_leaf mask massage "
    "meat_on_bone mega melon memo mens metro microphone microscope milky_way minibus minidisc "
    "mobile_phone_off money_with_wings moneybag monkey monkey_face monorail moon mortar_board "
    "mount_fuji mountain_bicyclist mountain_cableway mountain_railway mouse mouse2 movie_camera moyai "
    "muscle mushroom musical_keyboard musical_note musical_score mute nail_care name_badge necktie "
    "negative_squared_cross_mark neutral_face new new_moon new_moon_with_face newspaper ng no_bell "
    "no_bicycles no_entry no_entry_sign no_good no_mobile_phones no_mouth no_pedestrians no_smoking "
    "non-potable_water nose notebook notebook_with_decorative_cover notes nut_and_bolt o o2 ocean "
    "octopus oden office ok ok_hand ok_woman older_man older_woman on oncoming_automobile "
    "oncoming_bus oncoming_police_car oncoming_taxi open_book open_file_folder open_hands open_mouth "
    "ophiuchus orange_book outbox_tray ox package page_facing_up page_with_curl pager palm_tree "
    "panda_face paperclip parking part_alternation_mark partly_sunny passport_control paw_prints "
    "peach pear pencil pencil2 penguin pensive performing_arts persevere person_frowning "
    "person_with_blond_hair person_with_pouting_face phone pig pig2 pig_nose pill pineapple pisces "
    "pizza point_down point_left point_right point_up point_up_2 police_car poodle poop post_office "
    "postal_horn postbox potable_water pouch poultry_leg pound pouting_cat pray princess punch "
    "purple_heart purse pushpin put_litter_in_its_place question rabbit rabbit2 racehorse radio "
    "radio_button rage railway_car rainbow raised_hand raised_hands raising_hand ram ramen rat "
    "recycle red_car red_circle registered relaxed relieved repeat repeat_one restroom "
    "revolving_hearts rewind ribbon rice rice_ball rice_cracker rice_scene ring rocket roller_coaster "
    "rooster rose rotating_light round_pushpin rowboat rugby_football runner running "
    "running_shirt_with_sash sa sagittarius sailboat sake sandal santa satellite satisfied saxophone "
    "school school_satchel scissors scorpius scream scream_cat scroll seat secret see_no_evil "
    "seedling shaved_ice sheep shell ship shirt shit shoe shower signal_strength six_pointed_star ski "
    "skull sleeping sleepy slot_machine small_blue_diamond small_orange_diamond small_red_triangle "
    "small_red_triangle_down smile smile_cat smiley smiley_cat smiling_imp smirk smirk_cat smoking "
    "snail snake snowboarder snowflake snowman sob soccer soon sos sound space_invader spades "
    "spaghetti sparkle sparkler sparkles sparkling_heart speak_no_evil speaker speech_balloon "
    "speedboat star star2 stars station statue_of_liberty steam_locomotive stew straight_ruler "
    "strawberry stuck_out_tongue stuck_out_tongue_closed_eyes stuck_out_tongue_winking_eye "
    "sun_with_face sunflower sunglasses sunny sunrise sunrise_over_mountains surfer sushi "
    "suspension_railway sweat sweat_drops sweat_smile sweet_potato swimmer symbols syringe tada "
    "tanabata_tree tangerine taurus taxi tea telephone telephone_receiver telescope tennis tent "
    "thought_balloon thumbsdown thumbsup ticket tiger tiger2 tired_face tm toilet tokyo_tower tomato "
    "tongue top tophat tractor traffic_light train train2 tram triangular_flag_on_post "
    "triangular_ruler trident triumph trolleybus trophy tropical_drink tropical_fish truck trumpet "
    "tshirt tulip turtle tv twisted_rightwards_arrows two_hearts two_men_holding_hands "
    "two_women_holding_hands u5272 u5408 u55b6 u6307 u6708 u6709 u6e80 u7121 u7533 u7981 u7a7a "
    "umbrella unamused underage unlock up v vertical_traffic_light vhs vibration_mode video_camera "
    "video_game violin virgo volcano vs walking waning_crescent_moon waning_gibbous_moon warning "
    "watch water_buffalo watermelon wave wavy_dash waxing_crescent_moon waxing_gibbous_moon wc weary "
    "wedding whale whale2 wheelchair white_check_mark white_circle white_flower white_large_square "
    "white_medium_small_square white_medium_square white_small_square white_square_button wind_chime "
    "wine_glass wink wolf woman womans_clothes womans_hat womens worried wrench x yellow_heart yen "
    "yum zap zzz";

// Encodes one code point as UTF-8, picking one to four bytes by its range. The high bits of the
// first byte tell the length, and each later byte carries six bits under the mark 0x80. The
// argument must be a valid code point, since surrogates and values above 0x10FFFF are not checked
// for.
std::string u(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        // Two bytes: for 0xAE the first is 0xC0 | 2 = 0xC2 and the second 0x80 | 0x2E = 0xAE.
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes: 0x263A splits into 2, 0x18 and 0x3A, which gives E2 98 BA.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        // Four bytes: 0x1F604 splits into 0, 0x1F, 0x18 and 0x04, which gives F0 9F 98 84.
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

// The names are compared as a sequence, so a table that is complete but ordered differently fails
// too. A new alias has to be added to kAliasNames at its sorted place, and both counts below have
// to be adjusted to match.
TEST_F(CDEmotionUtilsTest, TableHoldsTheAgreedNamesNoneInsideAnother) {
    std::vector<std::string> expected;
    std::istringstream in(kAliasNames);
    for (std::string n; in >> n;) expected.push_back(n);
    // Checks the list itself before it is used. Its literals are joined by the compiler, so a
    // forgotten space at the end of one would fuse two names into one and lower the count.
    // Stopping here shows that the list is wrong, not the table.
    ASSERT_EQ(expected.size(), 845u);

    const auto& table = CDEmotionUtils::aliasTable();
    std::vector<std::string> names;
    std::set<std::string> emoji;
    for (const auto& a : table) {
        names.push_back(a.name);
        // The set folds aliases that share an emoji into one entry, which is why 845 names leave
        // 822 emoji: 23 names are further aliases of an emoji that already has one.
        emoji.insert(a.emoji);
    }
    EXPECT_EQ(names, expected);
    // The published list gives 822 distinct emoji for these names.
    EXPECT_EQ(emoji.size(), 822u);
    // Tries each ordered pair of distinct emoji as a byte substring search. If one emoji were
    // contained in another, a converter looking for emoji in a text could match the short one
    // within the long one and leave stray bytes behind. Because none is, the order in which
    // candidates are tried cannot change the match.
    for (const auto& a : emoji)
        for (const auto& b : emoji)
            if (a != b) {
                EXPECT_EQ(b.find(a), std::string::npos) << "an emoji inside another";
            }
}

// Order counts here, since each expected entry is matched with the picker entry at the same index.
// The 62 entries show 61 different characters: :laughing: and :satisfied: both stand for 0x1F606
// and each keeps its own place.
TEST_F(CDEmotionUtilsTest, ThePickerHasTheSixtyTwoEmojiInOrder) {
    const std::vector<std::pair<const char*, char32_t>> expected = {
        {":smile:", 0x1F604}, {":laughing:", 0x1F606}, {":blush:", 0x1F60A}, {":smiley:", 0x1F603},
        {":relaxed:", 0x263A}, {":smirk:", 0x1F60F}, {":heart_eyes:", 0x1F60D}, {":kissing_heart:", 0x1F618},
        {":kissing_closed_eyes:", 0x1F61A}, {":flushed:", 0x1F633}, {":relieved:", 0x1F60C},
        {":satisfied:", 0x1F606}, {":grin:", 0x1F601}, {":wink:", 0x1F609},
        {":stuck_out_tongue_winking_eye:", 0x1F61C}, {":stuck_out_tongue_closed_eyes:", 0x1F61D},
        {":grinning:", 0x1F600}, {":kissing:", 0x1F617}, {":kissing_smiling_eyes:", 0x1F619},
        {":stuck_out_tongue:", 0x1F61B}, {":sleeping:", 0x1F634}, {":worried:", 0x1F61F},
        {":frowning:", 0x1F626}, {":anguished:", 0x1F627}, {":open_mouth:", 0x1F62E}, {":grimacing:", 0x1F62C},
        {":confused:", 0x1F615}, {":hushed:", 0x1F62F}, {":expressionless:", 0x1F611}, {":unamused:", 0x1F612},
        {":sweat_smile:", 0x1F605}, {":sweat:", 0x1F613}, {":disappointed_relieved:", 0x1F625},
        {":weary:", 0x1F629}, {":pensive:", 0x1F614}, {":disappointed:", 0x1F61E}, {":confounded:", 0x1F616},
        {":fearful:", 0x1F628}, {":cold_sweat:", 0x1F630}, {":persevere:", 0x1F623}, {":cry:", 0x1F622},
        {":sob:", 0x1F62D}, {":joy:", 0x1F602}, {":astonished:", 0x1F632}, {":scream:", 0x1F631},
        {":tired_face:", 0x1F62B}, {":angry:", 0x1F620}, {":rage:", 0x1F621}, {":triumph:", 0x1F624},
        {":sleepy:", 0x1F62A}, {":yum:", 0x1F60B}, {":mask:", 0x1F637}, {":sunglasses:", 0x1F60E},
        {":dizzy_face:", 0x1F635}, {":neutral_face:", 0x1F610}, {":no_mouth:", 0x1F636}, {":innocent:", 0x1F607},
        {":thumbsup:", 0x1F44D}, {":thumbsdown:", 0x1F44E}, {":clap:", 0x1F44F}, {":point_right:", 0x1F449},
        {":point_left:", 0x1F448}};
    auto managers = CDEmotionUtils::emotionManagers();
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(managers[0]->emotionName, "");
    const auto& emotions = managers[0]->emotions;
    // Must stop the test on a mismatch, because the loop below indexes emotions by the length of
    // the expected list.
    ASSERT_EQ(emotions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(emotions[i]->emotionPath, expected[i].first);
        // A character drawn as text by default carries the emoji presentation selector.
        const std::string selector = expected[i].second == 0x263A ? "\uFE0F" : "";
        // Ties the picker to the converter: the path checked above is a whole alias with both
        // colons, and the same string has to convert to the expected character. An entry whose
        // name is missing from the alias table would come back as plain text and fail here.
        EXPECT_EQ(CDEmotionUtils::emojiStringFromString(expected[i].first), u(expected[i].second) + selector);
        const auto& picture = emotions[i]->emotionConverPhoto;
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size().width, 30);
        EXPECT_EQ(picture->size().height, 30);
        // Drawn as a colour emoji, not as a black text glyph.
        int coloured = 0;
        // Walks the picture by its pixel dimensions and not by the 30 by 30 of size(), so the
        // count covers the full bitmap even if it holds more than one pixel per unit of size.
        for (int y = 0; y < picture->pixelHeight(); ++y)
            for (int x = 0; x < picture->pixelWidth(); ++x) {
                ui::Color c = picture->colorAt(x, y);
                // The gap between the strongest and the weakest channel measures colour. A yellow
                // of (1.0, 0.8, 0.2) has a gap of 0.8 and counts, while black, white and grey have
                // a gap of 0 and do not. The alpha test leaves out faint edge pixels and the empty
                // background.
                if (c.a > 0.5 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.3) ++coloured;
            }
        EXPECT_GT(coloured, 50);
    }
    // The drawn emoji is there: something opaque near the middle of the picture.
    const auto& smile = emotions[0]->emotionConverPhoto;
    // Counts over the whole picture whatever the colour, so dark or white parts of the face count
    // here although they do not in the colour check above.
    int opaque = 0;
    for (int y = 0; y < smile->pixelHeight(); ++y)
        for (int x = 0; x < smile->pixelWidth(); ++x)
            if (smile->colorAt(x, y).a > 0.5) ++opaque;
    EXPECT_GT(opaque, 200);
}

// Each row is run in both directions, so it may only hold text that survives the round trip:
// characters in the exact form the reader produces, and names in the form the writer chooses.
// One-way conversions are checked after the loop.
TEST_F(CDEmotionUtilsTest, ConversionTable) {
    struct Case {
        std::string typed;  // as the user sees it
        std::string wire;   // as it travels
    };
    // For the shared emoji in these rows the writer picks the name that sorts first: laughing
    // before satisfied, hankey before poop and shit, +1 before thumbsup. The doubled thumb also
    // shows that neighbouring aliases keep their own colons, giving two colons in the middle of
    // :+1::+1:.
    const std::vector<Case> cases = {
        {"a" + u(0x1F604) + "b", "a:smile:b"},
        {"", ""},
        {u(0xAE) + "\uFE0F", ":registered:"},  // drawn in colour: with the presentation selector
        {"开心" + u(0x1F604) + "哈哈" + u(0x1F622) + "。", "开心:smile:哈哈:cry:。"},
        {u(0x1F606), ":laughing:"},  // one fixed alias for an emoji with two
        {u(0x1F4A9), ":hankey:"},    // and with three
        {u(0x1F44D) + u(0x1F44D), ":+1::+1:"},
        {"no emoji: at all", "no emoji: at all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(CDEmotionUtils::plainStringFromEmojiString(c.typed), c.wire);
        EXPECT_EQ(CDEmotionUtils::emojiStringFromString(c.wire), c.typed);
    }
    // Typed without the selector, the character still travels as its alias.
    EXPECT_EQ(CDEmotionUtils::plainStringFromEmojiString(u(0x263A) + "和" + u(0x2764)), ":relaxed:和:heart:");
    // Every alias of a shared emoji reads back as that emoji.
    for (const char* alias : {":laughing:", ":satisfied:"})
        EXPECT_EQ(CDEmotionUtils::emojiStringFromString(alias), u(0x1F606));
    // Reading is many to one and writing is one to one. A received :poop: becomes 0x1F4A9, and
    // sending that character on yields :hankey:, so the sender's choice of alias is not preserved.
    for (const char* alias : {":hankey:", ":poop:", ":shit:"})
        EXPECT_EQ(CDEmotionUtils::emojiStringFromString(alias), u(0x1F4A9));
}

// Covers text that looks like an alias but is not one. A colon that opens no known name is copied
// as it stands and the scan goes on behind it, while a matched alias uses up both of its colons.
TEST_F(CDEmotionUtilsTest, OnlyWholeAliasesAreReadInOneScanFromTheLeft) {
    // In "::smile::" the first colon opens no name and stays, the next seven characters become the
    // emoji, and the last colon is left over. In the clock time, :30: has the shape of an alias
    // but 30 is not a known name. :smile_cat: must match as a whole and not through its beginning.
    // The last row gives its length of 10 explicitly, because a plain C string would end at the
    // zero byte after "a".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {":smile:cry:", u(0x1F604) + "cry:"},  // the second colon belongs to the first alias
        {"::smile::", ":" + u(0x1F604) + ":"},
        {":nosuchname:", ":nosuchname:"},
        {":Smile:", ":Smile:"},  // no case folding
        {":smile", ":smile"},
        {":", ":"},
        {"时间 10:30:00", "时间 10:30:00"},
        {":smile_cat:", u(0x1F638)},
        {std::string("a\0b:smile:", 10), std::string("a\0b", 3) + u(0x1F604)},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(CDEmotionUtils::emojiStringFromString(in), out);
    }
    // Text that is already in wire form passes through unchanged.
    EXPECT_EQ(CDEmotionUtils::plainStringFromEmojiString(":smile: 10:30"), ":smile: 10:30");
    // A broken byte sequence is kept as it is.
    std::string broken = "x\xF0\x9F" "y";
    EXPECT_EQ(CDEmotionUtils::plainStringFromEmojiString(broken), broken);
}

}  // namespace

#pragma once
// The rows of the text table (data/master/texts.csv, one row per text in the
// four languages) that the code asks for by id. Each name says what the text
// is; the English text stands beside it. Rows that follow each other as a
// group (element names, stats, the times of the day, ...) are reached through
// the functions at the end, from their first row.

#include <cstdint>

namespace TextIds
{
// ---- shared buttons and window titles
inline constexpr int32_t kSell = 1;             // "Sell"
inline constexpr int32_t kClose = 18;           // "Close"
inline constexpr int32_t kUpgrade = 19;         // "Upgrade"
inline constexpr int32_t kReset = 20;           // "Reset"
inline constexpr int32_t kDetails = 30;         // "Details"
inline constexpr int32_t kMake = 45;            // "Make"
inline constexpr int32_t kNotice = 47;          // "Notice"
inline constexpr int32_t kTechniquesTitle = 56; // "Techniques"
inline constexpr int32_t kUse = 60;             // "Use"
inline constexpr int32_t kTapToClose = 74;      // "Tap to close"
inline constexpr int32_t kApply = 198;          // "Apply"
inline constexpr int32_t kHelp = 225;           // "Help"
inline constexpr int32_t kSellAll = 297;        // "Sell all"
inline constexpr int32_t kWhatItIs = 347;       // "What it is"
// ---- a piece's details: kinds, values and makers
inline constexpr int32_t kTrait = 0;              // "Trait"
inline constexpr int32_t kNotHeld = 2;            // "Not held"
inline constexpr int32_t kOneHanded = 3;          // "One-handed"
inline constexpr int32_t kTwoHanded = 4;          // "Two-handed"
inline constexpr int32_t kBonusLines = 11;        // "HP training rate|Strength training rate|...": one per stat
inline constexpr int32_t kPriceLabel = 16;        // "Price: "
inline constexpr int32_t kMadeBy = 17;            // "Made by"
inline constexpr int32_t kMastered = 28;          // "Mastered"
inline constexpr int32_t kProvision = 40;         // "Provision"
inline constexpr int32_t kTakeAlong = 42;         // "Take along"
inline constexpr int32_t kInStock = 43;           // "In stock"
inline constexpr int32_t kCommonKind = 44;        // "Common kind"
inline constexpr int32_t kNothingHeld = 48;       // "(empty)": an empty place
inline constexpr int32_t kNoTechnique = 49;       // "(none)"
inline constexpr int32_t kEquipped = 55;          // "Equipped"
inline constexpr int32_t kPiece = 59;             // "Piece"
inline constexpr int32_t kCatalogue = 63;         // "Catalogue"
inline constexpr int32_t kStillHidden = 91;       // "(still hidden)"
inline constexpr int32_t kRenaming = 282;         // "Renaming"
inline constexpr int32_t kRenameHowTo = 283;      // "Tap the name, type a new one and press the pen."
inline constexpr int32_t kHitPoints = 314;        // "HP"
inline constexpr int32_t kAttackSuffix = 320;     // " attack"
inline constexpr int32_t kResistanceSuffix = 321; // " resistance"
inline constexpr int32_t kWeapon = 322;           // "Weapon"
inline constexpr int32_t kGuardValue = 323;       // "Guard value"
inline constexpr int32_t kStrikeValue = 324;      // "Strike value"
inline constexpr int32_t kRefinedStrike = 342;    // "Refined strike"
inline constexpr int32_t kRefinedGuard = 343;     // "Refined guard"
inline constexpr int32_t kTraitClass = 346;       // "Trait"
inline constexpr int32_t kWhereToFindIt = 354;    // "Where to find it"
inline constexpr int32_t kAlreadyObtained = 355;  // "already obtained"
inline constexpr int32_t kNotObtainedYet = 356;   // "not obtained yet"
inline constexpr int32_t kMastery = 359;          // "Mastery"
// ---- lists and the picker's refusals
inline constexpr int32_t kNoTechniqueLearned = 27;     // "No technique has been learned yet."
inline constexpr int32_t kNoProvisionOwned = 41;       // "You own no provision yet. ..."
inline constexpr int32_t kTechniqueAlreadyPlaced = 50; // "That technique is already in a place."
inline constexpr int32_t kNothingStored = 58;          // "Nothing is stored yet."
inline constexpr int32_t kNothingOwnedFits = 64;       // "Nothing you own fits this place."
inline constexpr int32_t kListFullMakeRoom = 102;      // "The list is full: make room first."
inline constexpr int32_t kNoWorkerCanUse = 115;        // "None of the workers can use this."
inline constexpr int32_t kNothingToChoose = 288;       // "There is nothing to choose here."
inline constexpr int32_t kOwnedListFullJobQueued =
    311;                                      // "The list of owned pieces is full: the job stays in the queue."
inline constexpr int32_t kSlotGridFull = 312; // "Every place of the slot grid is in use: nothing was paid."
// ---- workshops, workers and jobs
inline constexpr int32_t kFee = 21;                  // "Fee"
inline constexpr int32_t kStatus = 22;               // "Status"
inline constexpr int32_t kIdle = 23;                 // "Idle"
inline constexpr int32_t kDrivesThisWorkshop = 24;   // " drives this workshop."
inline constexpr int32_t kJobsGoBetterWithMore = 25; // "Jobs go faster and better with more "
inline constexpr int32_t kTopLevel = 26;             // "Top level"
inline constexpr int32_t kNoWorker = 65;             // "No worker"
inline constexpr int32_t kPutAWorkerFirst = 66;      // "Put a worker in this workshop first."
inline constexpr int32_t kMadeLog = 86;              // " made "
inline constexpr int32_t kRefinedLog = 87;           // " refined "
inline constexpr int32_t kTimes = 88;                // " × "
inline constexpr int32_t kAnd = 89;                  // " and "
inline constexpr int32_t kWorkshopOpens = 90;        // "The workshop opens its doors."
inline constexpr int32_t kFree = 92;                 // "Free"
inline constexpr int32_t kPlus = 141;                // " +"
inline constexpr int32_t kWorksAt = 188;             // "Works at"
inline constexpr int32_t kResting = 189;             // "Resting"
inline constexpr int32_t kListFullPieceWaits = 287;  // "The list is full: the new piece waits at its workshop."
inline constexpr int32_t kRepeat = 309;              // "Repeat"
inline constexpr int32_t kStopRepeating = 310;       // "Stop repeating"
// Text 26's further parts ("|"-joined after "Top level"): why an upgrade
// window offers nothing or a purchase cannot go ahead, what the refinery
// says with nothing to refine, why a job cannot be made, and why the
// members list's Work button leaves a worker where it stands.
inline constexpr int32_t kUpgradeNoOffer = 1;
inline constexpr int32_t kUpgradeShortOfMaterials = 2;
inline constexpr int32_t kUpgradeShortOfMoney = 3;
inline constexpr int32_t kNothingToRefine = 4;
// What a gathering bench, forge or workbench that knows no kind yet says
// when it is opened: how it learns one.
inline constexpr int32_t kNoKindKnownYet = 20;
inline constexpr int32_t kPieceShortOfMaterials = 5;
inline constexpr int32_t kWorkerOutOnARun = 6;
inline constexpr int32_t kWorkerKeptByTheGuide = 7;
inline constexpr int32_t kQueueFull = 8;
// The set-out button's lead before the time of day it sets out at.
inline constexpr int32_t kSetOutAt = 9;
// The word before a refined piece's refiner, where "Made by" stands for
// other pieces.
inline constexpr int32_t kRefinedBy = 10;
// The look page's caption: what a look changes, what it costs, which is in use.
inline constexpr int32_t kLooksCaption = 11;
// The members list's Work on a worker whose run is over and whose result
// waits: how to take it.
inline constexpr int32_t kWorkerRunOver = 12;
// The technique window's detail when its tab has nothing to choose: how a
// technique is learnt.
inline constexpr int32_t kNoTechniqueToChoose = 13;
// A look option's words under its icon: the one in use, and the others, free to choose.
inline constexpr int32_t kLookInUse = 14;
inline constexpr int32_t kLookFree = 15;
// After a worker's name, on Set out at a stage whose foes fell the worker
// with one blow: what waits there, and that Set out again goes all the same.
inline constexpr int32_t kOneBlowFells = 16;
// After the gate's worker's name, on another member's Status at the guide's
// equip step: which member the step means.
inline constexpr int32_t kGuideMeansTheGateWorker = 28;
// The guide's on arrow on the last page opened, which waits for its step.
inline constexpr int32_t kGuidePageWaits = 22;
// The gate's time-of-day arrows with no other time open that way.
inline constexpr int32_t kNoOtherTimeOpen = 29;
// A tap on a menu-bar button the guide has not lit yet: why nothing opens.
inline constexpr int32_t kGuideNotLitYet = 40;
// Text 26's part 60: a sale tapped before the guided start is over.
inline constexpr int32_t kSellingAfterGuide = 60;
// Text 26's part 61: the guide's closing word past its last page.
inline constexpr int32_t kGuideClosingWord = 61;
// Text 26's part 62: the guide's page after a guided run ended short.
inline constexpr int32_t kGuideRunAgainWords = 62;
// Text 26's part 70: a tap on a shop offer the guided start leaves unlit.
inline constexpr int32_t kOfferOpensLater = 70;
// Text 26's parts 71 to 73: a tap on the slot panel's unlit Upload (an empty
// slot), Download (no copy in the cloud) and Delete (an empty slot).
inline constexpr int32_t kNothingToUpload = 71;
inline constexpr int32_t kNothingToDownload = 72;
inline constexpr int32_t kNothingToDelete = 73;
// Text 26's parts 74 and 75: a tap on a task's unlit action, with its count
// ("{0} of {1} so far, {2} to go") or with nothing counted.
inline constexpr int32_t kTaskNotReadyCount = 74;
inline constexpr int32_t kTaskNotReadyWaits = 75;
// Text 26's part 76: a tap on the gate's number of an area not open yet.
inline constexpr int32_t kAreaNotOpenYet = 76;
// Text 26's part 77: a second tap on the refinery's chosen piece.
inline constexpr int32_t kRefiningStartsAtMake = 77;
// A battle's meeting line with a foe: the words between text 67 (" meets ")
// and the foe's name, and what the line opens with (Spanish "¡").
inline constexpr int32_t kMeetsAFoe = 41;
inline constexpr int32_t kExclamationOpen = 42;
// The pause menu's questions before the game is left: what happens first
// on Quit and on Back to the title.
inline constexpr int32_t kQuitSavesFirst = 43;
inline constexpr int32_t kTitleSavesFirst = 44;
// The times of day as headings (the area panel's, the catalogue's tabs),
// ","-joined in quarter order and late night last: a heading starts with a
// capital where the times inside a sentence do not.
inline constexpr int32_t kTimeHeadings = 26;
// The gate's area panel before any run met a foe or a find of its stage.
inline constexpr int32_t kAreaNothingMetYet = 17;
// After a storehouse's name and number in the shop: the lead to the level
// step its offer buys ("Storehouse 2: level 1 → 2").
inline constexpr int32_t kStorehouseLevelLead = 18;
// The picker's first place: the word over the pieces held and the room.
inline constexpr int32_t kPickerPiecesHeld = 19;
// The gathering bench's make button: its jobs gather, they make nothing.
inline constexpr int32_t kGather = 45;
// Where the share button put the picture ("{}" the file) on a machine whose
// share sheet is a folder, and what it says when the file could not be written.
inline constexpr int32_t kPictureSavedAs = 46;
inline constexpr int32_t kPictureNotSaved = 47;
// After a worker's name, on Set out with neither hand holding a weapon: the
// worker strikes no blow, where a blade comes from, and that Set out again
// goes all the same.
inline constexpr int32_t kEmptyHandsStrikeNot = 23;
// The same warning while a weapon waits in the storehouse: where to equip it.
inline constexpr int32_t kEmptyHandsWeaponInStock = 30;
// ---- the day
inline constexpr int32_t kMorning = 35;    // "morning"
inline constexpr int32_t kDay = 36;        // "day"
inline constexpr int32_t kEvening = 37;    // "evening"
inline constexpr int32_t kNight = 38;      // "night"
inline constexpr int32_t kLateNight = 350; // "late night"
// ---- dispatches: setting out, the gate and the results
inline constexpr int32_t kKnockedOut = 29;           // "Knocked out"
inline constexpr int32_t kSupplies = 31;             // "Supplies"
inline constexpr int32_t kSetOut = 39;               // "Set out"
inline constexpr int32_t kOffIntoTheArea = 72;       // "Off into the area!"
inline constexpr int32_t kLoot = 73;                 // "Loot"
inline constexpr int32_t kHasMastered = 76;          // " has mastered "
inline constexpr int32_t kTechniqueMastered = 77;    // "Technique mastered"
inline constexpr int32_t kMoneyBags = 97;            // "Money bags"
inline constexpr int32_t kTheBagsHeld = 98;          // "The bags held "
inline constexpr int32_t kAreaCleared = 116;         // "Area cleared!"
inline constexpr int32_t kDefeated = 117;            // "Defeated..."
inline constexpr int32_t kCleared = 118;             // "Result ready"
inline constexpr int32_t kOnTheWay = 119;            // "On the way"
inline constexpr int32_t kLearnsFromDefeat = 120;    // " learns from the defeat."
inline constexpr int32_t kDispatchWaitsForFee = 174; // "The dispatch waits until the fee can be paid."
inline constexpr int32_t kTurnsBackHome = 175;       // " turns back home."
inline constexpr int32_t kNoLoot = 187;              // "No loot"
inline constexpr int32_t kWasDefeated = 272;         // " was defeated."
inline constexpr int32_t kClearedTheArea = 273;      // " cleared the area."
inline constexpr int32_t kBackFromDispatch = 274;    // " is back from the dispatch."
inline constexpr int32_t kSetsOutFor = 275;          // " sets out for {0}" (the area)
inline constexpr int32_t kTip = 281;                 // "Tip:"
// ---- the run: meetings, hazards and finds
inline constexpr int32_t kMeets = 67;                 // " meets "
inline constexpr int32_t kDefeats = 70;               // " defeats "
inline constexpr int32_t kLeavesSomethingBehind = 71; // " leaves something behind."
inline constexpr int32_t kARareGuest = 78;            // "a rare guest"
inline constexpr int32_t kAWanderingMaster = 79;      // "a wandering master"
inline constexpr int32_t kAGatheringPoint = 80;       // "a gathering point."
inline constexpr int32_t kAHazard = 81;               // "a hazard: "
inline constexpr int32_t kSprings = 99;               // " springs!"
inline constexpr int32_t kGetsThroughUnharmed = 100;  // " gets through unharmed."
inline constexpr int32_t kStepsAroundIt = 101;        // " steps around it."
inline constexpr int32_t kFadesAway = 103;            // " fades away."
inline constexpr int32_t kIsCaught = 104;             // " is caught!"
inline constexpr int32_t kSensesTheDanger = 105;      // " senses the danger in time."
inline constexpr int32_t kKnowsThisTrick = 106;       // " knows this trick."
inline constexpr int32_t kShrugsOff = 107;            // " shrugs off "
inline constexpr int32_t kTrains = 121;               // " trains: "
inline constexpr int32_t kEnds = 142;                 // " ends."
inline constexpr int32_t kBeat = 276;                 // " beat "
inline constexpr int32_t kSpotsTheRare = 277;         // " spots the rare "
inline constexpr int32_t kComesUponTheMaster = 278;   // " comes upon the master "
// ---- battle lines
inline constexpr int32_t kStrikesEmptyHanded = 68; // " strikes with empty hands."
inline constexpr int32_t kGetsTheFirstMove = 69;   // " gets the first move on "
inline constexpr int32_t kTakes = 83;              // " takes "
inline constexpr int32_t kDamage = 84;             // " damage."
inline constexpr int32_t kCriticalDamage = 85;     // " damage! A critical hit!"
inline constexpr int32_t kCannotMove = 108;        // " cannot move."
inline constexpr int32_t kIsAsleep = 109;          // " is asleep."
inline constexpr int32_t kIsConfused = 110;        // " is confused."
inline constexpr int32_t kIsFrozen = 111;          // " is frozen."
inline constexpr int32_t kIsStunned = 112;         // " is stunned."
inline constexpr int32_t kIsCharmed = 113;         // " is charmed."
inline constexpr int32_t kIsScaredStiff = 114;     // " is scared stiff."
inline constexpr int32_t kALureDrawsOut = 122;     // "A lure draws out "
inline constexpr int32_t kCountsDown = 123;        // " counts down: "
inline constexpr int32_t kTurnsLeft = 124;         // " turns left."
inline constexpr int32_t kKeepsItsFooting = 125;   // " keeps its footing."
inline constexpr int32_t kShows = 126;             // " shows "
inline constexpr int32_t kHeals = 127;             // " heals "
inline constexpr int32_t kNoDamage = 128;          // "No damage!"
inline constexpr int32_t kHurtsItself = 129;       // " hurts itself!"
inline constexpr int32_t kIsStruck = 138;          // " is struck "
inline constexpr int32_t kTimesExclaimed = 139;    // " times!"
inline constexpr int32_t kReflects = 140;          // " reflects "
inline constexpr int32_t kWakesUp = 143;           // " wakes up!"
inline constexpr int32_t kNoKindToTake = 144;      // "The spell has no kind to take."
inline constexpr int32_t kTakesOnTheKind = 145;    // " takes on the kind "
inline constexpr int32_t kNothingHappens = 146;    // "Nothing happens."
inline constexpr int32_t kDropsTheKind = 147;      // " drops the kind "
inline constexpr int32_t kLosesSomeGuard = 148;    // " loses some guard."
inline constexpr int32_t kLosesSomeSpeed = 149;    // " loses some speed."
inline constexpr int32_t kStrikesHarder = 150;     // " strikes harder!"
inline constexpr int32_t kStandsAgain = 151;       // " stands again!"
inline constexpr int32_t kBlocks = 152;            // " blocks!"
inline constexpr int32_t kDodges = 153;            // " dodges!"
inline constexpr int32_t kSkillFails = 154;        // "The skill fails."
inline constexpr int32_t kGathersStrength = 155;   // " gathers strength."
inline constexpr int32_t kShakesOffPoison = 156;   // " shakes off the poison."
inline constexpr int32_t kLastFoeStandsFirm = 157; // "The last foe stands firm."
inline constexpr int32_t kNothingLeftToTake = 159; // "There is nothing left to take."
inline constexpr int32_t kHoldsBack = 160;         // " holds back."
// ---- tasks, rewards and the collection
inline constexpr int32_t kNewMemberJoins = 178;     // "A new member joins the workshop"
inline constexpr int32_t kTaskDone = 179;           // "Task done"
inline constexpr int32_t kANewMember = 180;         // "a new member"
inline constexpr int32_t kNewArea = 182;            // "New area:"
inline constexpr int32_t kReward = 183;             // "Reward:"
inline constexpr int32_t kANewArea = 184;           // "a new area"
inline constexpr int32_t kNewPiece = 185;           // "new piece: " (before a piece a task teaches)
inline constexpr int32_t kGrowsStronger = 186;      // "grows stronger"
inline constexpr int32_t kJoinsTheCollection = 269; // " joins the collection"
inline constexpr int32_t kWorkshopOfYourOwn = 270;  // "A workshop of your own"
inline constexpr int32_t kTownCountsOnYou =
    271; // "The town counts on your workshop now; here is its thanks for the forge."
inline constexpr int32_t kANewChapter = 284;         // "a new chapter"
inline constexpr int32_t kNewChapterBegins = 285;    // "A new chapter begins"
inline constexpr int32_t kWanted = 298;              // "Wanted"
inline constexpr int32_t kATraderAsksFor = 299;      // "A trader asks for "
inline constexpr int32_t kWithPowerAtLeast = 300;    // "with power at least "
inline constexpr int32_t kWithStrengthAtLeast = 301; // "with strength at least "
inline constexpr int32_t kOfTheElement = 302;        // " of the element "
inline constexpr int32_t kWithSkillAtLeast = 303;    // "with skill at least "
inline constexpr int32_t kWithSpiritAtLeast = 304;   // "with spirit at least "
inline constexpr int32_t kNextOfferIn = 305;         // "Next offer in "
inline constexpr int32_t kOneTimes = 306;            // "1 × "
inline constexpr int32_t kClaimedNextIn = 307;       // "New one in " (the body says it was claimed)
inline constexpr int32_t kOfferClaimed = 308;        // "This offer has been claimed."
inline constexpr int32_t kUnlocked = 351;            // "Unlocked"
inline constexpr int32_t kLocked = 352;              // "Locked"
inline constexpr int32_t kLevelJoin = 357;           // " "
inline constexpr int32_t kRequirementGap = 358;      // " "
inline constexpr int32_t kShownOnThePhoneOnly = 364; // "(shown on the phone only)"
// ---- the title, the slots, the settings and the cloud
inline constexpr int32_t kSkip = 173;               // "Skip"
inline constexpr int32_t kTitleScreen = 195;        // "Title screen"
inline constexpr int32_t kDragFigures = 196;        // "Drag figures"
inline constexpr int32_t kSaveAfterEachTask = 197;  // "Save after each task"
inline constexpr int32_t kFullScreen = 199;         // "Full screen"
inline constexpr int32_t kStart = 200;              // "Start"
inline constexpr int32_t kSettings = 201;           // "Settings"
inline constexpr int32_t kQuit = 202;               // "Quit"
inline constexpr int32_t kEmptySlot = 203;          // "Empty"
inline constexpr int32_t kPlay = 204;               // "Play"
inline constexpr int32_t kDeleteSlot = 205;         // "Delete"
inline constexpr int32_t kDeleteThisSave = 206;     // "Delete this save for good?"
inline constexpr int32_t kDeleteConfirm = 207;      // "Delete"
inline constexpr int32_t kKeep = 208;               // "Keep"
inline constexpr int32_t kConfirm = 212;            // "Confirm"
inline constexpr int32_t kGuideTitle = 216;         // "<color=#a8deec>Guide</color>"
inline constexpr int32_t kSend = 328;               // "Send"
inline constexpr int32_t kCancel = 329;             // "Cancel"
inline constexpr int32_t kSaving = 330;             // "Saving..."
inline constexpr int32_t kSaved = 331;              // "Saved."
inline constexpr int32_t kCredits = 332;            // "Credits"
inline constexpr int32_t kMadeWithTheEngine = 333;  // "Made with the Orvex engine"
inline constexpr int32_t kUnreadableSave = 344;     // "(unreadable save)"
inline constexpr int32_t kThankYouForPlaying = 345; // "Thank you for playing"
inline constexpr int32_t kBackToTheTitle = 353;     // "Back to the title"
inline constexpr int32_t kMyWorkshop = 361;         // "My workshop"
inline constexpr int32_t kLookAtMyWorkshop = 362;   // "Look how my workshop is coming along!"
inline constexpr int32_t kLeaderboards = 363;       // "Leaderboards"
inline constexpr int32_t kStorePage = 365;          // "Store page"
inline constexpr int32_t kSendSaveToCloud = 366;    // "Send this save to the cloud?"
inline constexpr int32_t kTakeCloudCopy = 367;      // "Take the cloud copy?"
inline constexpr int32_t kDeviceThenCloud = 368;    // "This device's copy, then the cloud's (☁):\n"
inline constexpr int32_t kSavedMark = 369;          // "Saved"
// ---- voices
inline constexpr int32_t kSqueak = 279; // "Squeak!"
inline constexpr int32_t kHoot = 280;   // "Hoot hoot!"
// ---- groups of rows, in order
// The six elements' names, for element 1 to 6 ("Ember" to "Dusk").
inline constexpr int32_t kElementNames = 5;
// The four technique categories ("Blade art" to "Element art") and their tabs ("Blade arts" to "Element arts").
inline constexpr int32_t kTechniqueCategories = 12;
inline constexpr int32_t kTechniqueTabs = 93;
// The new game's labels ("Your name" to "Begin").
inline constexpr int32_t kNewGameLabels = 209;
// The settings' labels, top to bottom ("Language" to "Full screen").
inline constexpr int32_t kSettingsLabels = 190;
// The help window's topics, one per workshop topic ("Tap a kind to see what it needs; ...").
inline constexpr int32_t kHelpTopics = 219;
// The remark after a blow that did no damage, one picked at random ("That had to hurt." to "Right on target.").
inline constexpr int32_t kHitRemarksFirst = 130;
inline constexpr int32_t kHitRemarksEnd = 134;
// What an attacker that missed does, one picked at random (" grumbles." to " swings at thin air.").
inline constexpr int32_t kTauntsFirst = 134;
inline constexpr int32_t kTauntsEnd = 138;
// The field characters' chatter about the storehouse: empty, full, or in between.
inline constexpr int32_t kChatterEmptyFirst = 289;   // "Empty shelves..."
inline constexpr int32_t kChatterFullFirst = 292;    // "No more room!"
inline constexpr int32_t kChatterInOrderFirst = 295; // "All in order."
inline constexpr int32_t kChatterEnd = 297;
// The yard's random hints: the first four at normal speed, the last four when the game runs fast.
inline constexpr int32_t kHintsFirst = 334; // "The storehouse keeps what we make."
inline constexpr int32_t kHintsEnd = 338;
inline constexpr int32_t kHintsFastFirst = 336; // "Try a refined piece next."
inline constexpr int32_t kHintsFastEnd = 340;

// Hold class 0 to 2: not held, one-handed, two-handed.
constexpr int32_t HoldName(int32_t holdClass)
{
    return kNotHeld + holdClass;
}
// Element 1 to 6.
constexpr int32_t ElementName(int32_t element)
{
    return kElementNames - 1 + element;
}
// Category 0 to 3.
constexpr int32_t TechniqueCategory(int32_t category)
{
    return kTechniqueCategories + category;
}
constexpr int32_t TechniqueTab(int32_t category)
{
    return kTechniqueTabs + category;
}
// Stat 0 to 5: hit points, strength, skill, spirit, guard, fortune.
constexpr int32_t StatName(int32_t stat)
{
    return kHitPoints + stat;
}

// Quarter 0 to 3: morning, day, evening, night.
constexpr int32_t TimeOfDay(int32_t quarter)
{
    return kMorning + quarter;
}
constexpr int32_t SettingsLabel(int32_t row)
{
    return kSettingsLabels + row;
}
constexpr int32_t NewGameLabel(int32_t row)
{
    return kNewGameLabels + row;
}
constexpr int32_t HelpTopic(int32_t topic)
{
    return kHelpTopics + topic;
}
} // namespace TextIds

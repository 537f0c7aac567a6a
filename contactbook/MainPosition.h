#pragma once
// Where the main dialog stood: its window placement (length, flags, show
// state, minimised and maximised positions, normal rectangle), kept in
// section "MainPosition" of the application profile. Read at start, applied
// when its normal rectangle is not empty, written when the program ends.

namespace contactbook {

struct MainPosition {
    static constexpr const char* Section = "MainPosition";
    int length = 44;
    int flags = 0;
    int status = 1;  // the show state: 1 normal
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    int left = -1, top = -1, right = -1, bottom = -1;

    bool HasNormalRect() const { return top != bottom && left != right; }
    void Load();
    void Save() const;
};

} // namespace contactbook

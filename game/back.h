#pragma once

// The board: a grey screen, the black play band opening from the middle
// line outward, and the grey 26-pixel grid on it.
class Back {
public:
    Back();

    virtual void reset();
    virtual void move();
    virtual void draw();
    // Last, so that the operations above keep the first slots.
    virtual ~Back() = default;

    // How far the band is still closed: 120 closed, 0 open.
    int cover = 0;
};

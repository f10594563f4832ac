#pragma once

#include "token/token.h"

// An enemy letter on the grid. `kind` selects glyph and schedule: 0 "W"
// gunner, 1 "X" diagonal gunner, 2 "Y" hopping gunner, 3 "Z" boss, 4 "W"
// escort. Every action of the schedule is keyed on `age`, the number of
// updates since spawn.
class Enemy final : public Token {
public:
    virtual void spawn(int kind, float x, float y, float angle, float speed);
    virtual void kill();
    virtual void update();
    virtual void draw();

    int kind = 0;
    int age = 0;

private:
    void fire(float direction, float period);
    void laneHop();
    void bossHopAndVolley();
};

Enemy* addEnemy(int kind, float x, float y, float angle, float speed);
Enemy* addEnemyOnGrid(int kind, int column, int lane, float angle, float speed);
int countEnemies();
void killAllEnemies();

// Root of the runtime's class tree.
#pragma once

class Object {
public:
    Object() = default;
    Object(const Object &) = default;
    Object &operator=(const Object &) = default;
    virtual ~Object() = default;
};

// Application exceptions are thrown as pointers or values of this type; the
// engine's wrappers catch them and end the program (BBGame::Die).
class ThrowableObject : public Object {};

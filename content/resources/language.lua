-- language.lua: the class model of game scripts.
--
-- A class is a plain table that its script leaves in the global of the class name:
--
--     ---@class Shop : BaseWindow
--     Shop = {}
--     function Shop:ctor(title) self.title = title end   -- optional constructor
--     function Shop:OnShow() print(self.title) end
--
-- After the script has run, the host registers it:   RegClass(Shop, 'Shop', 'BaseWindow')
-- and creates instances by name:                      local shop = NewClass('Shop', 'Daily deals')
--
-- Inheritance is single, through __index: an instance looks a name up in its class, then in the base class,
-- and so on. A base class must be registered before the classes that derive from it. Registering a name again
-- replaces the class (a reload); instances made earlier keep the class they were made from.
-- The constructor `ctor` of the most derived class runs with the arguments given to NewClass; it calls its
-- base's constructor itself when it wants to: Base.ctor(self, ...).

local classes = {}

local function describe(v)
    if type(v) == 'string' then return "'" .. v .. "'" end
    return tostring(v)
end

-- Registers `cls` under `name`, deriving from the registered class `baseName` when given.
function RegClass(cls, name, baseName)
    if type(name) ~= 'string' or name == '' then
        error('RegClass: the class name must be a non-empty string, got ' .. describe(name), 2)
    end
    if type(cls) ~= 'table' then
        error('RegClass: class ' .. describe(name) .. ' is not a table (its script must set the global ' ..
              name .. ')', 2)
    end
    local base = nil
    if baseName ~= nil and baseName ~= '' then
        base = classes[baseName]
        if base == nil then
            error('RegClass: base class ' .. describe(baseName) .. ' of ' .. describe(name) .. ' is not registered', 2)
        end
        if base == cls then
            error('RegClass: class ' .. describe(name) .. ' cannot derive from itself', 2)
        end
    end
    rawset(cls, '__name', name)
    rawset(cls, '__base', base)
    rawset(cls, '__index', cls)
    setmetatable(cls, base and { __index = base } or nil)
    classes[name] = cls
end

-- Creates an instance of the registered class `name`; extra arguments go to its constructor.
function NewClass(name, ...)
    local cls = classes[name]
    if cls == nil then
        error('NewClass: unknown class ' .. describe(name), 2)
    end
    local obj = setmetatable({}, cls)
    local ctor = cls.ctor
    if type(ctor) == 'function' then
        ctor(obj, ...)
    end
    return obj
end

-- The registered class table of `name`, or nil.
function GetClass(name)
    return classes[name]
end

-- The class name of an instance or class table, or nil.
function ClassNameOf(obj)
    if type(obj) ~= 'table' then return nil end
    local cls = getmetatable(obj)
    if cls ~= nil and rawget(cls, '__name') ~= nil then return rawget(cls, '__name') end
    return rawget(obj, '__name')
end

-- Whether `obj` is an instance of the class `name` or of a class derived from it.
function IsInstanceOf(obj, name)
    if type(obj) ~= 'table' then return false end
    local cls = getmetatable(obj)
    while cls ~= nil do
        if rawget(cls, '__name') == name then return true end
        cls = rawget(cls, '__base')
    end
    return false
end

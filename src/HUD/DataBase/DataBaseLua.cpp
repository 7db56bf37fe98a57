/*
 * Gives scripts the database layer in two passes: first the values that go in and come out, then
 * the waitable operations and the databases that produce them. Within each pass a base class is
 * published before the classes that name it as their base. A script fills a QueryParam, passes it
 * to Query or CoQuery, and reads the resulting table through its rows, whose cells are
 * IDataContainer objects.
 */
#include "HUD/DataBase/DataBaseLua.h"

#include "HUD/DataBase/Sqlite/DataTable.h"
#include "HUD/DataBase/Sqlite/ExecuteManyOperation.h"
#include "HUD/DataBase/Sqlite/ExecuteOperation.h"
#include "HUD/DataBase/Sqlite/QueryOperation.h"
#include "HUD/DataBase/Sqlite/SqliteDataBase.h"
#include "HUD/DataBase/WebGLDataBase/WebGLDataBase.h"
#include "HUD/DataBase/WebGLDataBase/WebGLDataTable.h"
#include "platform/lua/Lua.h"

namespace Tarvik::Database {

namespace {

// DataContainer's mFieldName goes through GetName and SetName instead of a plain field, because a
// cell read from a result has its name behind mColumnName and leaves the member itself empty.
void PublishValues(Engine::Lua::LuaState& lua) {
    using Engine::Lua::Class;
    using Engine::Lua::Enum;
    using K = EContainerDataType;
    // Scripts use these exact strings, so changing one breaks the scripts that refer to it.
    Enum<K>(lua, "Tarvik.Database.EContainerDataType")
        .Value("None", K::None)
        .Value("Long", K::Long)
        .Value("Double", K::Double)
        .Value("String", K::String)
        .Value("Btyes", K::Btyes);

    // DataContainer's typed getters don't convert: on a Double cell holding 2.5, GetLong gives 0
    // and GetString gives no value. Callers pick the getter by GetDataType.
    Class<IDataContainer>(lua, "Tarvik.Database.IDataContainer")
        .Method("SetName", &IDataContainer::SetName)
        .Method("GetOriginValue", &IDataContainer::GetOriginValue)
        .Method("GetLong", &IDataContainer::GetLong)
        .Method("GetString", &IDataContainer::GetString)
        .Method("GetDouble", &IDataContainer::GetDouble)
        .Method("GetName", &IDataContainer::GetName)
        .Method("GetBytes", &IDataContainer::GetBytes);
    // A Lua string makes a String value; byte arrays come in through QueryParam.AddBytes.
    Class<DataContainer>(lua, "Tarvik.Database.DataContainer")
        .Base<IDataContainer>()
        .Ctor<>()
        .Ctor([](long long v) { return std::make_shared<DataContainer>(v); })
        .Ctor([](double v) { return std::make_shared<DataContainer>(v); })
        .Ctor([](std::string v) { return std::make_shared<DataContainer>(std::optional<std::string>(std::move(v))); })
        .Method("GetDataType", &DataContainer::GetDataType)
        .Field("mType", &DataContainer::mType)
        .Property("mFieldName", [](const DataContainer& c) { return c.GetName(); },
                  [](DataContainer& c, std::string name) { c.SetName(std::move(name)); });

    // Has no constructor here; TableRow is the kind that scripts can build.
    Class<ITableRow>(lua, "Tarvik.Database.ITableRow")
        .Method("GetAt", &ITableRow::GetAt)
        .Method("GetKey", &ITableRow::GetKey);
    // AddRecord goes through a lambda that fixes its argument as a shared pointer to
    // IDataContainer, the base of DataContainer.
    Class<TableRow>(lua, "Tarvik.Database.TableRow")
        .Base<ITableRow>()
        .Ctor<>()
        .Method("GetData", &TableRow::GetData)
        .Method("GetDataKey", &TableRow::GetDataKey)
        .Method("SetKeyIndex", &TableRow::SetKeyIndex)
        .Method("AddRecord", [](TableRow& row, std::shared_ptr<IDataContainer> cell) { row.AddRecord(cell); })
        .Method("SetTable", &TableRow::SetTable)
        .Property("RecordCount", &TableRow::RecordCount)
        .Field("mKeyIndex", &TableRow::mKeyIndex);

    Class<IDataTable>(lua, "Tarvik.Database.IDataTable").Method("GetRows", &IDataTable::GetRows);
    // AddRow is offered on the concrete table only, so a script holding a plain IDataTable can
    // read rows but not add them.
    Class<DataTable>(lua, "Tarvik.Database.DataTable")
        .Base<IDataTable>()
        .Ctor<>()
        .Method("AddRow", &DataTable::AddRow);

    Class<QueryParam>(lua, "Tarvik.Database.QueryParam")
        .Ctor<>()
        .Method("AddLong", &QueryParam::AddLong)
        .Method("AddString", &QueryParam::AddString)
        .Method("AddDouble", &QueryParam::AddDouble)
        .Method("AddBytes", &QueryParam::AddBytes)
        .Method("GetParams", &QueryParam::GetParams)
        .Static("IsValidName", &QueryParam::IsValidName);
    // ExecuteMany and CoExecuteMany take this list where the single-statement calls take one
    // QueryParam.
    Class<ListQueryParam>(lua, "Tarvik.Database.ListQueryParam")
        .Ctor<>()
        .Method("AddParam", &ListQueryParam::AddParam)
        .Method("GetParams", &ListQueryParam::GetParams);
}

// The operation classes have no constructors here; scripts obtain operations from the Co methods
// of a database.
void PublishDataBases(Engine::Lua::LuaState& lua) {
    using Engine::Lua::Class;
    // keepWaiting is the negation of mFinished. Read table or rows on the derived operations only
    // once mFinished is true, as the statement may not have run before then.
    Class<DBAsyncOperation>(lua, "Tarvik.Database.DBAsyncOperation")
        .Property("keepWaiting", &DBAsyncOperation::keepWaiting)
        .Field("mFinished", &DBAsyncOperation::mFinished);
    Class<QueryOperation>(lua, "Tarvik.Database.QueryOperation")
        .Base<DBAsyncOperation>()
        .Field("table", &QueryOperation::table);
    Class<ExecuteOperation>(lua, "Tarvik.Database.ExecuteOperation")
        .Base<DBAsyncOperation>()
        .Field("rows", &ExecuteOperation::rows);
    Class<ExecuteManyOperation>(lua, "Tarvik.Database.ExecuteManyOperation")
        .Base<DBAsyncOperation>()
        .Field("rows", &ExecuteManyOperation::rows);

    // Query, Execute and ExecuteMany hand back the result itself and take a plain pointer to the
    // parameters. The Co forms hand back an operation to wait on.
    Class<DataBase>(lua, "Tarvik.Database.DataBase")
        .Method("Open", &DataBase::Open)
        .Method("Close", &DataBase::Close)
        .Method("Query", &DataBase::Query)
        .Method("Execute", &DataBase::Execute)
        .Method("ExecuteMany", &DataBase::ExecuteMany)
        .Method("CoQuery", [](DataBase& db, std::string sql, std::shared_ptr<QueryParam> p) {
            // The lambda takes the non-const shared pointer that scripts hold, and the call
            // converts it to the pointer-to-const that CoQuery expects. The operation is given a
            // share in the parameters, so the script may drop its own reference.
            return db.CoQuery(std::move(sql), std::move(p));
        })
        .Method("CoExecute", [](DataBase& db, std::string sql, std::shared_ptr<QueryParam> p) {
            return db.CoExecute(std::move(sql), std::move(p));
        })
        .Method("CoExecuteMany", [](DataBase& db, std::string sql, std::shared_ptr<ListQueryParam> list) {
            return db.CoExecuteMany(std::move(sql), std::move(list));
        });

    Class<SqliteDataBase>(lua, "Tarvik.Database.SqliteDataBase")
        .Base<DataBase>()
        .Ctor([](std::string dbPath, std::optional<std::string> pwd) {
            // The optional lets a script leave the password out. Shared ownership matters because
            // the inherited Co methods call shared_from_this, which throws std::bad_weak_ptr on an
            // object that no shared_ptr owns.
            return std::make_shared<SqliteDataBase>(std::move(dbPath), pwd.value_or(std::string()));
        })
        .Method("IsOpen", &SqliteDataBase::IsOpen)
        .Method("IsValid", &SqliteDataBase::IsValid)
        .Method("GetName", &SqliteDataBase::GetName)
        .Method("GetPath", &SqliteDataBase::GetPath)
        .Static("GetDbPath", &SqliteDataBase::GetDbPath)
        .Static("Exists", &SqliteDataBase::Exists)
        .Static("CreateDBFile", &SqliteDataBase::CreateDBFile)
        .Static("DeleteDBFile", &SqliteDataBase::DeleteDBFile)
        .Static("ChangePwd", &SqliteDataBase::ChangePwd)
        .Constant("sDbDir", std::string(SqliteDataBase::sDbDir));

    // Without a constructor, scripts can read such a table through IDataTable but not create one.
    Class<WebGLDataTable>(lua, "Tarvik.Database.WebGLDataTable").Base<IDataTable>();
    Class<WebGLDataBase>(lua, "Tarvik.Database.WebGLDataBase").Base<DataBase>().Ctor<>();
}

}  // namespace

void PublishDataBaseToLua(Engine::Lua::LuaState& lua) {
    // The signatures published by the second call use QueryParam, ListQueryParam and IDataTable
    // from this one, so types come ahead of their uses.
    PublishValues(lua);
    PublishDataBases(lua);
}

}  // namespace Tarvik::Database

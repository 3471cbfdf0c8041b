-- An old installation at schema version 16: the ladder adds the rest.
CREATE TABLE user_data (user_id INTEGER PRIMARY KEY, isLocal NUMERIC, std_user TEXT, name TEXT,
  email TEXT, passwd TEXT, weight NUMERIC, height NUMERIC, gender NUMERIC, firstname TEXT,
  lastname TEXT, birthday_unixtime NUMERIC, facebook_uid NUMERIC, global_id NUMERIC,
  is_facebook_user NUMERIC NOT NULL DEFAULT 0);
CREATE TABLE session_data (session_id INTEGER PRIMARY KEY, fk_runner_id NUMERIC,
  fk_sporttype_id NUMERIC, workout_id NUMERIC, global_session_id NUMERIC, is_active NUMERIC,
  start_timestamp NUMERIC NOT NULL DEFAULT -1, end_timestamp NUMERIC NOT NULL DEFAULT -1,
  distance NUMERIC NOT NULL DEFAULT 0, duration NUMERIC NOT NULL DEFAULT 0,
  avg_speed NUMERIC NOT NULL DEFAULT 0, upward_in_meter NUMERIC NOT NULL DEFAULT 0,
  downward_in_meter NUMERIC_NOT_NULL DEFAULT 0, max_speed NUMERIC_NOT_NULL DEFAULT 0,
  kCal NUMERIC_NOT_NULL DEFAULT -1, manually_entered NUMERIC_NOT_NULL DEFAULT 0,
  competition_id NUMERIC NOT NULL DEFAULT -1, competition_attend_id NUMERIC NOT NULL DEFAULT -1,
  temperature NUMERIC NOT NULL DEFAULT -1000, avg_heart_rate NUMERIC NOT NULL DEFAULT -1,
  max_heart_rate NUMERIC NOT NULL DEFAULT -1, description TEXT,
  feeling NUMERIC NOT NULL DEFAULT -1, surface NUMERIC NOT NULL DEFAULT -1,
  weather NUMERIC NOT NULL DEFAULT -1, updated_on_server_at NUMERIC NOT NULL DEFAULT 0,
  isLiveTracking NUMERIC NOT NULL DEFAULT 0,
  lastTransferedLocationIndex NUMERIC NOT NULL DEFAULT 0,
  lastTransferedHeartrateIndex NUMERIC NOT NULL DEFAULT 0);
CREATE TABLE workout (workout_id INTEGER PRIMARY KEY, isDefault NUMERIC NOT NULL DEFAULT 0,
  workout_type NUMERIC, distance NUMERIC, time NUMERIC, kCal NUMERIC, description TEXT,
  withWarmUp NUMERIC NOT NULL DEFAULT 0, withCoolDown NUMERIC NOT NULL DEFAULT 0,
  repeatCount NUMERIC NOT NULL DEFAULT 0);
CREATE TABLE Workout_Interval (interval_id INTEGER PRIMARY KEY, workout_id NUMERIC,
  intensity NUMERIC, base NUMERIC, value NUMERIC);
CREATE TABLE elevation_data (elevation_id INTEGER PRIMARY KEY, session_id NUMERIC, altitude NUMERIC);
CREATE TABLE voice (voiceId INTEGER PRIMARY KEY, name TEXT, systemName TEXT, isBuiltIn NUMERIC,
  isAvailableLocally NUMERIC, version NUMERIC, language NUMERIC, downloadUrl TEXT);
CREATE TABLE Routes (route_id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE geoimagedata (image_id INTEGER PRIMARY KEY, isUploaded NUMERIC, note TEXT,
  width NUMERIC, height NUMERIC, filesize NUMERIC, timestamp NUMERIC, duration NUMERIC,
  distance NUMERIC, longitude NUMERIC, latitude NUMERIC, global_image_id NUMERIC, filename TEXT,
  session_id NUMERIC);
CREATE TABLE gps_data (gps_data_id INTEGER PRIMARY KEY, session_id NUMERIC, longitude NUMERIC,
  latitude NUMERIC, altitude NUMERIC, distanceInMeter NUMERIC, session_timestamp NUMERIC,
  speedInMeterPerSecond NUMERIC, upward_in_meter NUMERIC, downward_in_meter NUMERIC,
  gps_unix_timestamp NUMERIC, unix_timestamp NUMERIC, h_accuracy NUMERIC, v_accuracy NUMERIC);
CREATE TABLE heartrate (heartrate_id INTEGER PRIMARY KEY, session_id NUMERIC, timestamp NUMERIC,
  heartrate NUMERIC, signal_strength NUMERIC, duration NUMERIC, distance NUMERIC);
CREATE TABLE TrainingPlans (plan_id INTEGER PRIMARY KEY, localUserId NUMERIC);
CREATE TABLE TrainingDays (day_id INTEGER PRIMARY KEY, trainingPlanReferenceId NUMERIC);

INSERT INTO user_data VALUES (1, 0, 'YES', 'ben', 'ben@example.org', 'classic-pw', 80, 180, 1,
  'Ben', 'Kurz', 0, 0, 4242, 0);
INSERT INTO session_data (session_id, fk_runner_id, fk_sporttype_id, global_session_id,
  is_active, start_timestamp, end_timestamp, distance, duration) VALUES
  (1, 1, 0, 0, 0, 1388534400000, 1388538000000, 10000, 3600000),
  (2, 1, 1, 0, 0, 1388620800000, 1388624400000, 5000, 1800000);
INSERT INTO workout (workout_id, isDefault, workout_type, distance, time, kCal, description)
  VALUES (1, 0, 1, 0, 300, 0, 'Tempo'), (2, 1, 3, 0, 900, 0, 'Default'),
  (3, 0, 2, 5000, 0, 0, '10K');
INSERT INTO geoimagedata (width, height, filesize, filename, session_id) VALUES
  (0, 10, 10, 'a.jpg', 1), (10, 10, 10, 'b.jpg', 1);
INSERT INTO elevation_data (session_id, altitude) VALUES (1, 0), (1, 12);
